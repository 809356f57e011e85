#pragma once
// The shared routines of every window: the normal draw, the rescaling of a
// standard normal value and the dropout decision, on the program's random
// source. They keep no state. The same steps for any source type, as the
// runs' loops make them, are in normal_draw.h and dropout_decision.h.

#include "numerics/dropout_decision.h"
#include "numerics/normal_draw.h"
#include "numerics/random_source.h"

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

}  // namespace simensayo
