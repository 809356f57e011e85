/*
 * Computes normal draws, rescaling and dropout decisions from the arguments and the source passed
 * in.
 */
#include "numerics/module1.h"

#include <cmath>

#include "common/run_error.h"
#include "numerics/rounding.h"

namespace simensayo {

double mNormal(RandomSource& random, double mean, double sd) {
  double u1 = random.draw();
  double u2 = random.draw();
  // Checked after both draws, so a failing call has still used up two.
  if (u2 == 0.0) fail(ErrorKind::InvalidArgument, u"logaritmo de 0 en la generación normal");
  double r = std::sqrt(-2.0 * std::log(u2));
  double z = std::sin(6.2831853071796 * u1) * r;
  return checkedDouble(z * sd + mean);
}

double mEscalar(double value, float mean, float sd) {
  return checkedDouble(value * static_cast<double>(sd) + static_cast<double>(mean));
}

bool mAbandona(RandomSource& random, float percentage) {
  random.reseedFromClock();
  double p = roundHalfEven(static_cast<double>(percentage));
  if (p == 0.0) return false;
  // With p = 5, a draw of 0.045 gives k = 5 and drops; 0.052 gives 6 and does not.
  double k = std::floor(random.draw() * 100.0 + 1.0);
  return k <= p;
}

}  // namespace simensayo
