#pragma once
// The deviance function of the MMRM: -2 log L_R less its constant,
//
//   f = sum_i log|Sigma_i| + log|X'V^-1 X| + (y - X beta)'V^-1 (y - X beta),
//
// beta at its generalised least squares value, Sigma_i the covariance of
// patient i's visits (the sub-matrix of the V x V covariance Sigma), as a
// function of Sigma by its elements psi (the lower triangle, row by row:
// Sigma_11, Sigma_21, Sigma_22, Sigma_31, ...) or by theta, its log-Cholesky
// factor (Sigma = L L', theta the lower triangle of L row by row with the log
// of its diagonal): smooth over all of R^K and positive definite throughout.
// Exact gradient and Hessian in both; everything comes from one pass over
// the visit patterns, in the patterns' own sub-matrices, and from the groups'
// V x V blocks of the fixed effects' information. With covariates of the
// patients (MmrmMeanDesign::covariates) a patient's rows of X are its
// group's cells plus z times the covariates' cells: the sums over a
// pattern's patients then carry the moments of w = (1, z) (count, sums of
// z, z z' and y z'), and the groups' blocks are W V x W V, W = 1 + covariates.

#include <Eigen/Dense>
#include <vector>

#include "analysis/covariance_derivatives.h"
#include "analysis/mmrm_frame.h"

namespace simensayo {

class MmrmCriterion {
 public:
  // The frame is borrowed: it must outlive the criterion.
  explicit MmrmCriterion(const MmrmFrame& frame);

  int parameters() const { return parameters_; }  // K = V (V + 1) / 2

  struct State {
    double value = 0;
    Eigen::VectorXd gradient;  // in theta (evaluate) or psi (evaluateCovariance)
    Eigen::MatrixXd hessian;
    Eigen::VectorXd psiGradient;  // in psi, either way
    Eigen::MatrixXd psiHessian;
    Eigen::MatrixXd sigma;  // V x V
    Eigen::VectorXd beta;   // in the design's coding, of the centred values
    Eigen::MatrixXd phi;    // (X'V^-1 X)^-1
  };

  // At theta: order 0 the value; 1 and the gradient; 2 and the Hessian.
  // False where the criterion is not finite (X'V^-1 X singular, a pattern's
  // covariance not positive definite to rounding).
  bool evaluate(const Eigen::VectorXd& theta, int order, State& s) const;
  // The same at Sigma, the derivatives in psi.
  bool evaluateCovariance(const Eigen::MatrixXd& sigma, int order, State& s) const;

  // At Sigma, in the coordinates whitened by Sigma itself: Sigma + L E L'
  // (L L' = Sigma, E symmetric; e its lower triangle row by row, as psi),
  // the gradient and Hessian in e at e = 0 (psiGradient and psiHessian
  // left empty). There the information is of the order of the patients
  // whatever the scale of the values or the correlation of the visits.
  bool evaluateWhitened(const Eigen::MatrixXd& sigma, State& s) const;

  // At a state evaluated with order >= 0: the derivatives in psi (or, with
  // `whitened`, in e at the state's Sigma) that the small-sample rules need,
  // with beta in the design's coding.
  CovarianceDerivatives covarianceDerivatives(const State& s, bool whitened = false) const;
  // sum_kl w_kl X'V^-1 G_k V^-1 G_l V^-1 X over psi (or e), at the state.
  Eigen::MatrixXd weightedSecondDerivatives(const State& s, const Eigen::MatrixXd& w, bool whitened = false) const;
  // sum_k c_k X'V^-1 G_k V^-1 X over psi, at the state.
  Eigen::MatrixXd weightedFirstDerivatives(const State& s, const Eigen::VectorXd& c) const;

 private:
  struct Pair {
    int a, b;    // local visit indices in the pattern, a >= b
    int global;  // psi's index
  };
  struct Solved;
  struct Parts;
  // A pattern as the derivatives see it: M (m x d) carries A E_k A to
  // M E_k M', `a` (d x d) stands for A in tr(A G_k Y G_l), over the pairs
  // of the d-dimensional space, whose index i goes to visit place[i].
  struct PatternView {
    const Eigen::MatrixXd* m = nullptr;
    const Eigen::MatrixXd* a = nullptr;
    const std::vector<Pair>* pairs = nullptr;
    std::vector<int> place;
    bool own = false;  // M = a = A, the covariance's own elements
  };
  struct Whitening {  // what the whitened views point into
    std::vector<Eigen::MatrixXd> m, a;
    std::vector<Pair> pairs;
  };
  bool solve(const Eigen::MatrixXd& sigma, Solved& out) const;
  std::vector<PatternView> psiViews(const Solved& solved) const;
  std::vector<PatternView> whitenedViews(const Solved& solved, Whitening& w) const;
  void derivatives(const Solved& solved, const std::vector<PatternView>& views, bool hessian, bool expected,
                   Parts& parts) const;

  // Group g's design stacked over w = (1, z): its cells, then with
  // covariates their cells (W V x p, W = 1 + covariates).
  const Eigen::MatrixXd& stacked(int g) const { return covariates_ == 0 ? frame_.design.cells[g] : stacked_[g]; }

  const MmrmFrame& frame_;
  int visits_, groups_, parameters_, p_, covariates_;
  std::vector<Eigen::MatrixXd> stacked_;  // with covariates
  std::vector<std::vector<Pair>> pairs_;  // per pattern
};

// psi's (and theta's) index of Sigma_ab, a >= b.
inline int covarianceIndex(int a, int b) { return a * (a + 1) / 2 + b; }

Eigen::MatrixXd covarianceFromTheta(const Eigen::VectorXd& theta, int visits);
// REQUIRES: sigma positive definite.
Eigen::VectorXd thetaFromCovariance(const Eigen::MatrixXd& sigma);

}  // namespace simensayo
