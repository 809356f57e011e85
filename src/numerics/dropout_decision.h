#pragma once
// The dropout decision of a line, for any source type; mAbandona is this
// with the program's RandomSource.

#include <cstdint>

namespace simensayo {

// Whether a draw u decides a dropout at a percentage rounded half to even:
// floor(u * 100 + 1) <= rounded. REQUIRES rounded != 0 (a percentage that
// rounds to 0 takes no draw and drops nobody).
inline bool dropoutOfDraw(double u, double rounded) {
  // floor(u * 100 + 1) of a positive value: its truncation, which needs no
  // library call.
  const double x = u * 100.0 + 1.0;
  return static_cast<double>(static_cast<int64_t>(x)) <= rounded;
}

// rounded: the percentage already rounded half to even (it is the same on
// every line of a run).
template <class Source>
inline bool dropoutDecision(Source& random, double rounded) {
  random.reseedFromClock();
  if (rounded == 0.0) return false;
  return dropoutOfDraw(random.draw(), rounded);
}

}  // namespace simensayo
