/*
 * Turns the window's effect, time and group texts into checked numbers, naming the control at
 * fault when a single field is wrong.
 */
#include "general_model/slopes.h"

#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

constexpr char16_t kGroups[] = u"txtNumGrupos";

}  // namespace

float slopePerVisitOneTime(FieldText effect, FieldText timeV1) {
  const double numerator = readingField(effect.control, [&] { return mValorNumeric(effect.text); });
  // Read after the effect, so if both texts are bad the effect's control is named.
  const double time = readingField(timeV1.control, [&] { return mValorNumeric(timeV1.text); });
  if (time == 0.0) failInField(timeV1.control, ErrorKind::DivisionByZero, u"el tiempo de la visita V1 es 0");
  return narrow32(numerator / time);
}

int16_t groupCount(TextView numGrupos) {
  const int16_t groups = readingField(kGroups, [&] { return round16(leadingNumber(numGrupos)); });
  // Only the lower bound is checked here; too large a count passes and fails later in
  // checkTreatmentRow, at group 6.
  if (groups < 1)
    failInField(kGroups, ErrorKind::SubscriptOutOfRange, u"el número de tratamientos (grupos) debe ser al menos 1");
  return groups;
}

void checkTreatmentRow(int group) {
  if (group > kTreatmentRows)
    failInField(kGroups, ErrorKind::SubscriptOutOfRange, u"hay como máximo 5 tratamientos (grupos)");
}

}  // namespace simensayo
