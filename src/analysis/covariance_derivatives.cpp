/*
 * Judges whether the data can tell the covariance parameters apart, by looking for near-null
 * directions of the scaled information matrix and checking whether each one moves the fixed
 * effects' covariance.
 */
#include "analysis/covariance_derivatives.h"

#include <cmath>

namespace simensayo {

Identification identification(const CovarianceDerivatives& d) {
  const Eigen::Index k = d.expectedInformation.rows();
  if (k == 0) return Identification::Identified;
  Eigen::VectorXd scale(k);
  // A zero scale blanks the parameter's row and column, giving a zero eigenvalue; its direction
  // then moves nothing and counts as a variance split.
  for (Eigen::Index i = 0; i < k; ++i)
    scale[i] = d.informationScale[i] > 0 ? 1.0 / std::sqrt(d.informationScale[i]) : 0.0;
  const Eigen::MatrixXd scaled = scale.asDiagonal() * d.expectedInformation * scale.asDiagonal();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
  Identification result = Identification::Identified;
  for (Eigen::Index j = 0; j < k; ++j) {
    if (eigen.eigenvalues()[j] > 1e-9) continue;
    // The direction in psi, and how much Phi moves along it against how
    // much each of its parameters moves it alone.
    const Eigen::VectorXd direction = scale.cwiseProduct(eigen.eigenvectors().col(j));
    Eigen::MatrixXd moved = Eigen::MatrixXd::Zero(d.p[0].rows(), d.p[0].cols());
    double alone = 0;
    for (Eigen::Index i = 0; i < k; ++i) {
      moved += direction[i] * d.p[i];
      alone += std::fabs(direction[i]) * d.p[i].norm();
    }
    // With two equal P matrices and direction (1, -1), moved is 0 while alone is twice their norm:
    // only the split is unknown.
    if (moved.norm() > 1e-6 * alone) return Identification::FixedEffectsCovarianceUnidentified;
    result = Identification::VarianceSplitUnidentified;
  }
  return result;
}

}  // namespace simensayo
