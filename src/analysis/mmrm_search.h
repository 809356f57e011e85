#pragma once
// The search for the MMRM's REML optimum: Newton's method with the exact
// Hessian on the covariance's elements, from the moments of the residuals
// about the cell means; where that stops short, on its log-Cholesky factor
// from their variances alone.

#include <Eigen/Dense>

#include "analysis/mmrm_criterion.h"

namespace simensayo {

struct MmrmOptimum {
  bool found = false;
  Eigen::VectorXd theta;
  MmrmCriterion::State state;  // at theta, with gradient and Hessian
  int iterations = 0;
  // Where the search stopped (found or not): the smallest eigenvalue of the
  // visits' correlation matrix, near 0 when the covariance is next to singular.
  double smallestCorrelationEigenvalue = 0;
};

MmrmOptimum searchMmrmOptimum(const MmrmCriterion& criterion, const MmrmFrame& frame);

// The start: per visit the residuals' variance about their cell means, per
// pair of visits their correlation over the patients that have both, shrunk
// towards 0 until the matrix is positive definite; `correlated` false keeps
// the variances only.
Eigen::MatrixXd mmrmMomentCovariance(const MmrmFrame& frame, bool correlated);

}  // namespace simensayo
