/*
 * Builds the matrices for the correlated-normal generator from the texts of the fields. Both
 * builders fill the diagonal and the upper triangle only, which is all the generator reads, and
 * get each cell above the diagonal from one helper that applies the kind.
 */
#include "effects/dispersion_matrix.h"

#include <cmath>

#include "common/run_error.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

double tolerant(FieldText f) {
  return readingField(f.control, [&] { return mValorNumeric(f.text); });
}

double offDiagonal(int16_t kind, FieldText correlation, FieldText sdRow, FieldText sdColumn) {
  double r = tolerant(correlation);
  // The deviations are not read for correlations, so an unreadable one fails only in the
  // covariance kind.
  if (kind != kCovarianceKind) return r;
  // A product beyond the range comes from three fields: its message names
  // them, and the failure no one field.
  const double covariance = r * tolerant(sdRow) * tolerant(sdColumn);
  // Readable fields can still overflow together: 1 × 1e200 × 1e200 is infinite.
  if (!std::isfinite(covariance))
    fail(ErrorKind::Overflow, u"la covarianza " + Text(correlation.control) + u" × " + Text(sdRow.control) + u" × " +
                                  Text(sdColumn.control) + u" no cabe en un real de 64 bits");
  return covariance;
}

}  // namespace

Matrix twoEffectDispersion(int16_t kind, FieldText correlation, FieldText sdIntercept, FieldText sdSlope) {
  Matrix m(2, 2);
  m(1, 1) = 1.0;
  m(2, 2) = 1.0;
  m(1, 2) = offDiagonal(kind, correlation, sdIntercept, sdSlope);
  return m;
}

Matrix threeEffectDispersion(int32_t effects, int16_t kind, const ThreeEffectInputs& in) {
  // This must come before the cells are set, because Matrix does not check its indices.
  if (effects < 3)
    failInField(in.effectsControl, ErrorKind::SubscriptOutOfRange,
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
