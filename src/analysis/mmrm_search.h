#pragma once
// The search for the MMRM's REML optimum: Newton's method with the exact
// Hessian on the covariance's elements, from the moments of the residuals
// about the cell means; where that stops short, on its log-Cholesky factor
// from their variances alone.

#include <Eigen/Dense>
#include <string>

#include "analysis/covariance_structure.h"
#include "analysis/mmrm_criterion.h"

namespace simensayo {

struct MmrmOptimum {
  bool found = false;
  Eigen::VectorXd theta;
  MmrmCriterion::State state;  // at theta, with gradient and Hessian
  // At the optimum, the gradient and Hessian in the coordinates whitened by
  // it (MmrmCriterion::evaluateWhitened): scale-free.
  MmrmCriterion::State whitened;
  // The whitened search moved the optimum from where the first searches
  // stopped (or found it where they found none).
  bool polished = false;
  // Found with a Hessian in the covariance's elements positive definite to
  // 1e-8 of its largest eigenvalue, at rounding: `whitened` is then left
  // empty (nothing there is flat, and the rules invert that Hessian).
  bool wellConditioned = false;
  int iterations = 0;
  // Where the search stopped (found or not): the smallest eigenvalue of the
  // visits' correlation matrix, near 0 when the covariance is next to singular.
  double smallestCorrelationEigenvalue = 0;
};

MmrmOptimum searchMmrmOptimum(const MmrmCriterion& criterion, const MmrmFrame& frame);

// The criterion in a structure's parameters theta (Sigma = Sigma(theta)):
// the value, and with order >= 1 the gradient J'g (J = d psi / d theta, g
// the gradient in psi), with order 2 the Hessian J'H J + sum_k g_k
// d2 psi_k / d theta2. `state` holds Sigma and the derivatives in psi;
// false outside the structure's domain or where the criterion is not finite.
struct StructuredPoint {
  MmrmCriterion::State state;
  Eigen::VectorXd gradient;
  Eigen::MatrixXd hessian, jacobian;
};
bool evaluateStructured(const MmrmCriterion& criterion, const CovarianceModel& model, const Eigen::VectorXd& theta,
                        int order, StructuredPoint& at);

// The REML optimum under a structure: Newton's method with the exact Hessian
// in its own parameters, from the structure's members nearest the moments
// of the residuals (mmrmMomentCovariance), else from their variances alone.
// Found where it converges with a Hessian positive definite there.
struct StructuredOptimum {
  bool found = false;
  // The search converged where the Hessian is not positive definite: the
  // likelihood is flat in some parameter (a visit's variance told by one
  // patient per group, say).
  bool flat = false;
  Eigen::VectorXd theta;
  StructuredPoint at;  // at theta, order 2
  int iterations = 0;
};
StructuredOptimum searchStructuredOptimum(const MmrmCriterion& criterion, const MmrmFrame& frame,
                                          const CovarianceModel& model);

// Where the counts of the frame alone make the REML likelihood grow without
// bound, why (the visits and the patients that have them all); empty where
// they do not, or for a mean design other than the cell means. Some m
// patients of G' groups with every visit of a set U, with
// G' < m < G' + |U|: their values at one visit of U are then an exact
// linear function of their group and of their other visits of U, and the
// likelihood grows without bound as that visit's variance given the others
// goes to 0 (the m patients' log-determinants fall as m log eps, the
// groups' means there take back G' of them).
std::string mmrmUnboundedCause(const MmrmFrame& frame);

// The start: per visit the residuals' variance about their cell means, per
// pair of visits their correlation over the patients that have both, shrunk
// towards 0 until the matrix is positive definite; `correlated` false keeps
// the variances only.
Eigen::MatrixXd mmrmMomentCovariance(const MmrmFrame& frame, bool correlated);

}  // namespace simensayo
