#pragma once
// The model's fixed slopes as the general-model run and the Scripts command
// derive them: an effect per unit of the time of visit row V1. A failure of
// one field names its control.

#include <cstdint>

#include "common/design_limits.h"
#include "common/reading.h"
#include "common/text.h"

namespace simensayo {

// f32(tolerant(effect) / tolerant(timeV1)); a time of 0 fails with
// DivisionByZero (naming timeV1's control), a quotient beyond the 32-bit
// range with Overflow (naming no field: it comes from both).
float slopePerVisitOneTime(FieldText effect, FieldText timeV1);

// The number of groups, txtNumGrupos (leading-number reading, 16-bit
// rounding); fewer than one fails with SubscriptOutOfRange.
int16_t groupCount(TextView numGrupos);

// Fails with SubscriptOutOfRange for a group beyond the window's five rows
// (a txtNumGrupos too large).
void checkTreatmentRow(int group);

}  // namespace simensayo
