/*
 * Turns window texts into numbers for the fixed slopes of a model: an effect divided by the time
 * of visit V1, and a checked count of groups. Each text is read under its control's name, so a
 * failed reading or a failed check is raised against the control the user has to change. The slope
 * is worked out in double and narrowed only once its size is known to fit.
 */
#include "general_model/slopes.h"

#include <cmath>

#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

constexpr char16_t kGroups[] = u"txtNumGrupos";

}  // namespace

float slopePerVisitOneTime(FieldText effect, FieldText timeV1) {
  const double numerator = readingField(effect.control, [&] { return mValorNumeric(effect.text); });
  const double time = readingField(timeV1.control, [&] { return mValorNumeric(timeV1.text); });
  if (time == 0.0) failInField(timeV1.control, ErrorKind::DivisionByZero, u"el tiempo de la visita V1 es 0");
  const double slope = numerator / time;
  // Written as a negated "less than" so that a NaN quotient fails here too instead of reaching
  // narrow32.
  if (!(std::fabs(slope) < kLargestFloatRounding)) {
    // Beyond a 32-bit float: told by the field that makes it so, a time
    // next to 0 or an effect too large.
    const Text ratio = Text(effect.control) + u" / " + Text(timeV1.control);
    // Dividing by a time below 1 in size enlarges the effect, so the time is blamed; otherwise the
    // effect alone is too large.
    if (std::fabs(time) < 1.0)
      failInField(timeV1.control, ErrorKind::Overflow,
                  Text(timeV1.control) + u": el tiempo de la visita V1, " + messageExcerpt(timeV1.text) +
                      u", está tan cerca de 0 que la pendiente por unidad de tiempo (" + ratio +
                      u") no cabe en un real de 32 bits");
    failInField(
        effect.control, ErrorKind::Overflow,
        Text(effect.control) + u": la pendiente por unidad de tiempo (" + ratio + u") no cabe en un real de 32 bits");
  }
  return narrow32(slope);
}

int16_t groupCount(TextView numGrupos) {
  const int16_t groups = readingField(kGroups, [&] { return round16(leadingNumber(numGrupos)); });
  if (groups < 1)
    failInField(kGroups, ErrorKind::SubscriptOutOfRange, u"el número de tratamientos (grupos) debe ser al menos 1");
  return groups;
}

void checkTreatmentRow(int group) {
  if (group > kTreatmentRows)
    failInField(kGroups, ErrorKind::SubscriptOutOfRange, u"hay como máximo 5 tratamientos (grupos)");
}

}  // namespace simensayo
