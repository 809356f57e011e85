/*
 * Rounds to whole numbers with halves to the even neighbour and checks the range before the
 * integer cast; the text forms read the number first and then take the same path.
 */
#include "numerics/rounding.h"

#include <cmath>
#include <limits>

#include "common/run_error.h"
#include "numerics/regional_reading.h"

namespace simensayo {

double roundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double floor = std::floor(x);
  double diff = x - floor;
  if (diff > 0.5) return floor + 1.0;
  if (diff < 0.5) return floor;
  // An exact half: 2.5 has floor 2, even, and gives 2; -2.5 has floor -3, odd, and gives -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int16_t round16(double x) {
  double r = roundHalfEven(x);
  // Checked after rounding, so -32768.5 passes as -32768 while 32767.5 fails; the negated test
  // also catches NaN.
  if (!(r >= -32768.0 && r <= 32767.0)) fail(ErrorKind::Overflow, u"el valor no cabe en un entero de 16 bits");
  return static_cast<int16_t>(r);
}

int32_t round32(double x) {
  double r = roundHalfEven(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0))
    fail(ErrorKind::Overflow, u"el valor no cabe en un entero de 32 bits");
  return static_cast<int32_t>(r);
}

int16_t round16(TextView text, const RegionalSettings& regional) { return round16(regionalReading(text, regional)); }

int32_t round32(TextView text, const RegionalSettings& regional) { return round32(regionalReading(text, regional)); }

void failNarrow32() { fail(ErrorKind::Overflow, u"el valor no cabe en un real de 32 bits"); }

void failCheckedDouble() { fail(ErrorKind::Overflow, u"el valor no cabe en un real de 64 bits"); }

}  // namespace simensayo
