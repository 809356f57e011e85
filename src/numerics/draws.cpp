/*
 * Runs the draw templates on the program's RandomSource, and rescales in 64 bits.
 */
#include "numerics/draws.h"

#include <cmath>

#include "common/run_error.h"
#include "numerics/rounding.h"

namespace simensayo {

double mNormal(RandomSource& random, double mean, double sd) { return normalDraw(random, mean, sd); }

double mEscalar(double value, float mean, float sd) {
  return checkedDouble(value * static_cast<double>(sd) + static_cast<double>(mean));
}

bool mAbandona(RandomSource& random, float percentage) {
  // Half to even takes 2.5 as 2 and 0.5 as 0, so 0.5 drops nobody.
  return dropoutDecision(random, roundHalfEven(static_cast<double>(percentage)));
}

}  // namespace simensayo
