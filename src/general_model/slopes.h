#pragma once
// The model's fixed slopes as the general-model run and the Scripts command
// derive them: an effect per unit of the time of visit row V1.

#include <cstdint>

#include "common/text.h"

namespace simensayo {

inline constexpr int kTreatmentRows = 5;

// f32(tolerant(effect) / tolerant(timeV1)); a time of 0 fails with
// DivisionByZero, a quotient beyond the 32-bit range with Overflow.
float slopePerVisitOneTime(TextView effect, TextView timeV1);

// The number of groups (leading-number reading, 16-bit rounding); fewer than
// one fails with SubscriptOutOfRange.
int16_t groupCount(TextView numGrupos);

// Fails with SubscriptOutOfRange for a group beyond the window's five rows.
void checkTreatmentRow(int group);

}  // namespace simensayo
