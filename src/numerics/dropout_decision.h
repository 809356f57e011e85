#pragma once
// The dropout decision of a line, for any source type; mAbandona is this
// with the program's RandomSource.

#include <cstdint>

namespace simensayo {

// rounded: the percentage already rounded half to even (it is the same on
// every line of a run).
template <class Source>
inline bool dropoutDecision(Source& random, double rounded) {
  random.reseedFromClock();
  if (rounded == 0.0) return false;
  // floor(u * 100 + 1) of a positive value: its truncation, which needs no
  // library call.
  const double x = random.draw() * 100.0 + 1.0;
  return static_cast<double>(static_cast<int64_t>(x)) <= rounded;
}

}  // namespace simensayo
