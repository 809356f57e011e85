#include "general_model/slopes.h"

#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {

float slopePerVisitOneTime(TextView effect, TextView timeV1) {
  const double numerator = mValorNumeric(effect);
  const double time = mValorNumeric(timeV1);
  if (time == 0.0) fail(ErrorKind::DivisionByZero, u"el tiempo de la visita V1 es 0");
  return narrow32(numerator / time);
}

int16_t groupCount(TextView numGrupos) {
  const int16_t groups = round16(leadingNumber(numGrupos));
  if (groups < 1)
    fail(ErrorKind::SubscriptOutOfRange, u"el número de tratamientos (grupos) debe ser al menos 1");
  return groups;
}

void checkTreatmentRow(int group) {
  if (group > kTreatmentRows)
    fail(ErrorKind::SubscriptOutOfRange, u"hay como máximo 5 tratamientos (grupos)");
}

}  // namespace simensayo
