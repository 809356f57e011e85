#include "effects/dispersion_matrix.h"

#include "common/run_error.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

double offDiagonal(int16_t kind, TextView correlation, TextView sdRow, TextView sdColumn) {
  double r = mValorNumeric(correlation);
  if (kind != kCovarianceKind) return r;
  return checkedDouble(checkedDouble(r * mValorNumeric(sdRow)) * mValorNumeric(sdColumn));
}

}  // namespace

Matrix twoEffectDispersion(int16_t kind, TextView correlation, TextView sdIntercept,
                           TextView sdSlope) {
  Matrix m(2, 2);
  m(1, 1) = 1.0;
  m(2, 2) = 1.0;
  m(1, 2) = offDiagonal(kind, correlation, sdIntercept, sdSlope);
  return m;
}

Matrix threeEffectDispersion(int32_t effects, int16_t kind, const ThreeEffectInputs& in) {
  if (effects < 3)
    fail(ErrorKind::SubscriptOutOfRange,
         u"el ejemplo necesita al menos 3 variables (términos aleatorios)");
  Matrix m(effects, effects);
  m(1, 1) = 1.0;
  m(2, 2) = 1.0;
  m(3, 3) = 1.0;
  m(1, 2) = offDiagonal(kind, in.cov12, in.sd1, in.sd2);
  m(1, 3) = offDiagonal(kind, in.cov13, in.sd1, in.sd3);
  m(2, 3) = offDiagonal(kind, in.cov23, in.sd2, in.sd3);
  return m;
}

}  // namespace simensayo
