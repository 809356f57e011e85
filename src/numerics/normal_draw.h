#pragma once
// One normal value from two uniform draws (the sine form of Box-Muller), for
// any source type, so that a run holding the concrete UniformSource draws
// without a virtual call; mNormal is this with the program's RandomSource.

#include <cmath>

#include "common/run_error.h"
#include "numerics/normal_approx.h"
#include "numerics/rounding.h"

namespace simensayo {

// The two draws of one normal value; a second draw of 0 fails.
struct NormalUniforms {
  double u1, u2;
};
[[gnu::always_inline]] inline NormalUniforms checkedUniforms(double u1, double u2) {
  if (u2 == 0.0) fail(ErrorKind::InvalidArgument, u"logaritmo de 0 en la generación normal");
  return {u1, u2};
}
template <class Source>
inline NormalUniforms normalUniforms(Source& random) {
  const double u1 = random.draw();
  const double u2 = random.draw();
  return checkedUniforms(u1, u2);
}

// The standard normal value of the two draws, by the library's functions.
inline double standardNormal(NormalUniforms u) {
  const double r = std::sqrt(-2.0 * std::log(u.u2));
  return std::sin(6.2831853071796 * u.u1) * r;
}

template <class Source>
inline double normalDraw(Source& random, double mean, double sd) {
  return checkedDouble(standardNormal(normalUniforms(random)) * sd + mean);
}

// One normal draw with its standard value as the fast functions make it
// (see normal_approx.h), which counts only where it cannot change a float.
struct NormalDraw {
  NormalUniforms u;
  double fast;
};

// narrow32(normalDraw(...)) for the draw d: the same float and the same
// failures, by the fast value unless it could change the float.
[[gnu::always_inline]] inline float normalDraw32(const NormalDraw& d, double mean, double sd) {
  const double scaled = d.fast * sd;
  const double v = scaled + mean;
  float result;
  if (approx::certainFloat(v, approx::kSlack * (std::fabs(scaled) + std::fabs(v)), result)) [[likely]]
    return result;
  return narrow32(checkedDouble(standardNormal(d.u) * sd + mean));
}

// The normal draws of a line straight from the source, by the library's
// functions: a value's formula takes its draws from this or from a
// NormalBatch, and writes the same either way.
template <class Source>
class DrawnNormals {
 public:
  explicit DrawnNormals(Source& random) : random_(random) {}
  float normal32(double mean, double sd) { return narrow32(normalDraw(random_, mean, sd)); }
  // A standard normal value, by the library's functions, and no fast one.
  NormalDraw next() { return {normalUniforms(random_), 0.0}; }
  static constexpr bool kFast = false;

 private:
  Source& random_;
};

}  // namespace simensayo
