#pragma once
// The search for the slopes model's REML optimum: Newton's method on the
// criterion from a start, then, where the optimum is near the boundary of
// the random effects' covariance (or the search stopped short of an
// optimum), refits on each face of the boundary from the best point reached.

#include <Eigen/Dense>

#include "analysis/slopes_criterion.h"

namespace simensayo {

struct SlopesOptimum {
  bool found = false;
  Eigen::Vector3d theta = Eigen::Vector3d::Zero();  // a >= 0, c >= 0
  SlopesCriterion::State state;                     // at theta, with gradient and Hessian
  int iterations = 0;
};

SlopesOptimum searchSlopesOptimum(SlopesCriterion& criterion, const SlopesFrame& frame);

}  // namespace simensayo
