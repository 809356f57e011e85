#pragma once
// The shared routines of every window: the normal draw, the rescaling of a
// standard normal value and the dropout decision. They keep no state; the
// uniform random source they draw from is the program's.

#include <cmath>

#include "common/run_error.h"
#include "common/text.h"
#include "numerics/leading_number.h"
#include "numerics/random_source.h"
#include "numerics/rounding.h"

namespace simensayo {

// One normal value by the sine form of Box-Muller: two draws, the sine with
// the first and the logarithm with the second. A second draw of 0 fails with
// InvalidArgument; a result beyond the 64-bit range with Overflow.
double mNormal(RandomSource& random, double mean, double sd);

// value x sd + mean; Overflow beyond the 64-bit range.
double mEscalar(double value, float mean, float sd);

// Reseeds the source from the clock (always), then with p the percentage
// rounded half to even: false without a draw when p is 0, else one draw u and
// true when floor(u*100 + 1) <= p.
bool mAbandona(RandomSource& random, float percentage);

// The same steps for any source type, so that a run holding the concrete
// UniformSource draws without a virtual call. mNormal and mAbandona are these
// with the program's RandomSource.
template <class Source>
inline double normalDraw(Source& random, double mean, double sd) {
  const double u1 = random.draw();
  const double u2 = random.draw();
  if (u2 == 0.0) fail(ErrorKind::InvalidArgument, u"logaritmo de 0 en la generación normal");
  const double r = std::sqrt(-2.0 * std::log(u2));
  const double z = std::sin(6.2831853071796 * u1) * r;
  return checkedDouble(z * sd + mean);
}

// rounded: the percentage already rounded half to even (it is the same on
// every line of a run).
template <class Source>
inline bool dropoutDecision(Source& random, double rounded) {
  random.reseedFromClock();
  if (rounded == 0.0) return false;
  return std::floor(random.draw() * 100.0 + 1.0) <= rounded;
}

}  // namespace simensayo
