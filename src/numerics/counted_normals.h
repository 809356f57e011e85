#pragma once
// A line's normal draws (DrawnNormals or NormalBatch::Draws) counted, so
// that a run checks, where it makes them, that a line took the draws its
// formula declares: the block form made exactly that many for it.

#include <cstddef>

#include "numerics/draws.h"

namespace simensayo {

template <class Normals>
struct CountedNormals {
  static constexpr bool kFast = Normals::kFast;
  explicit CountedNormals(Normals& n) : normals(n) {}
  [[gnu::always_inline]] float normal32(double mean, double sd) {
    ++taken;
    return normals.normal32(mean, sd);
  }
  [[gnu::always_inline]] NormalDraw next() {
    ++taken;
    return normals.next();
  }
  Normals& normals;
  size_t taken = 0;
};

}  // namespace simensayo
