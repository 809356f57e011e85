#pragma once
// The deviance function of the slopes model: its profiled REML criterion as a
// function of the random effects' covariance relative to the error variance,
// D / sigma^2, by its elements d = (D11, D12, D22) or by its Cholesky factor
// L = [a 0; b c] (D / sigma^2 = L L', theta = (a, b, c)):
//
//   f = log|V| + log|X'V^-1 X| + (N - p) log r^2,   r^2 = y'Ry,
//
// V = I + Z D Z' / sigma^2 per patient, R = V^-1 - V^-1 X (X'V^-1 X)^-1 X'V^-1,
// with its exact gradient and Hessian. In d, f is smooth wherever every V is
// positive definite; in theta over all of R^3, the boundary (a or c zero)
// included. Everything comes from 2x2 blocks: X is block diagonal by group
// in the cell-means form (a mean and a slope per group), and each pattern's
// V^-1 comes from Woodbury.

#include <Eigen/Dense>
#include <vector>

#include "analysis/covariance_derivatives.h"
#include "analysis/slopes_frame.h"

namespace simensayo {

class SlopesCriterion {
 public:
  explicit SlopesCriterion(const SlopesFrame& frame);

  struct State {
    double value = 0;
    Eigen::Vector3d gradient = Eigen::Vector3d::Zero();
    Eigen::Matrix3d hessian = Eigen::Matrix3d::Zero();
    Eigen::Vector3d r2Gradient = Eigen::Vector3d::Zero();  // of r^2
    std::vector<Eigen::Matrix2d> hInverse;                 // per group: (X_g'V^-1 X_g)^-1 (relative)
    std::vector<Eigen::Vector2d> beta;                     // per group: mean (centred), slope
    double r2 = 0;
  };

  // At d: order 0 the value; 1 and the gradient; 2 and the Hessian, all in
  // d. False where the criterion is not finite (some V not positive
  // definite, a group's X'V^-1 X singular, r^2 = 0).
  bool evaluate(const Eigen::Vector3d& d, int order, State& s);
  // The same at theta, the derivatives in theta.
  bool evaluateTheta(const Eigen::Vector3d& theta, int order, State& s);

  // At theta (evaluated into s), with sigma2 the error variance: the
  // derivatives in psi = (D11, D12, D22, sigma^2), absolute, with beta in the
  // cell-means order (mean 1, slope 1, mean 2, slope 2, ...).
  CovarianceDerivatives covarianceDerivatives(const Eigen::Vector3d& theta, const State& s, double sigma2) const;

  // sum_kl w_kl X'V^-1 G_k V^-1 G_l V^-1 X over the same psi, at theta.
  Eigen::MatrixXd weightedSecondDerivatives(const Eigen::Vector3d& theta, double sigma2,
                                            const Eigen::MatrixXd& w) const;

  double residualDf() const { return residualDf_; }

 private:
  struct Block {
    Eigen::Matrix2d w, pb;  // Z'V^-1 Z, and Z'V^-1 y = pb Z'y
  };
  const SlopesFrame& frame_;
  int groups_;
  double residualDf_;
  std::vector<Eigen::Matrix2d> h_;
  std::vector<Eigen::Vector2d> u_;
  std::vector<Block> blocks_;
};

// D / sigma^2 = L L' as (D11, D12, D22).
Eigen::Vector3d relativeCovariance(const Eigen::Vector3d& theta);

}  // namespace simensayo
