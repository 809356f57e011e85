#pragma once
// The draws that follow a reseed, as a helper thread makes them: the calling
// thread kept the state the reseed left (it read the clock, in order); the
// draws themselves (the costly mixing) are made here, so a reseed here
// leaves the state as it is.

#include <cstdint>

#include "numerics/random_source.h"

namespace simensayo {

class ReplaySource {
 public:
  explicit ReplaySource(uint64_t afterReseed) : state_(afterReseed) {}
  double draw() { return UniformSource::drawAfter(state_); }
  void reseedFromClock() {}

 private:
  uint64_t state_;
};

}  // namespace simensayo
