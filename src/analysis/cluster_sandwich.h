#pragma once
// The empirical (sandwich) covariance of a fit's fixed effects, clustered by
// patient, and the degrees of freedom of its tests. The fit is seen through
// its design and residuals whitened by the fitted covariance of each
// patient (x = C^-1 X_i, e = C^-1 (y_i - X_i beta), C C' = V_i): then the
// model-based covariance of beta is M = (sum x'x)^-1 and
//
//   CR0:  M (sum_i x_i' e_i e_i' x_i) M,
//   CR2:  M (sum_i x_i' A_i e_i e_i' A_i x_i) M,  A_i = (I - x_i M x_i')^-1/2
//
// (the bias-reduced form: unbiased where the working covariance is the true
// one; a leverage of 1 left out through the pseudo-inverse of the root).
// A_i does not depend on which square root C of V_i whitens.
//
// Patients that share their whitened design (those of one group with one
// visit pattern, in a model without covariates of their own) are one block:
// their count, the design, and the sum of their residuals' outer products;
// a model with per-patient covariates gives a block per patient.
//
// The df of a row l is Bell and McCaffrey's Satterthwaite approximation
// under the working model: CR2's l'Phi l is a sum of independent chi-square
// terms with weights the eigenvalues of the patients' matrix
// G_ij = g_i'g_j, g_i = (I - H)_i' A_i x_i M l', H = x M x', so that
// df = tr(G)^2 / sum_ij G_ij^2; computed here from the blocks' sums, never
// from a matrix of the patients. Several rows are rotated to independent
// ones (the eigenvectors of L Phi L') and their dfs combined as the
// model-based Satterthwaite rule does.

#include <Eigen/Dense>
#include <vector>

namespace simensayo {

struct SandwichBlock {
  double count = 0;           // patients
  Eigen::MatrixXd x;          // m x p, the whitened design of each of them
  Eigen::MatrixXd residuals;  // m x m, sum over them of e e' (whitened)
};

class ClusterSandwich {
 public:
  // REQUIRES: every block's x has the same columns p and residuals m x m;
  // sum count x'x positive definite.
  explicit ClusterSandwich(std::vector<SandwichBlock> blocks);

  int parameters() const { return static_cast<int>(model_.rows()); }
  const Eigen::MatrixXd& modelBased() const { return model_; }         // M
  const Eigen::MatrixXd& empirical() const { return empirical_; }      // CR0
  const Eigen::MatrixXd& biasReduced() const { return biasReduced_; }  // CR2
  double patients() const { return patients_; }

  // Bell and McCaffrey's df of l' beta under CR2.
  double df(const Eigen::RowVectorXd& l) const;
  // The F test's denominator df of several rows (q = L's rows), with CR2.
  double df(const Eigen::MatrixXd& l) const;

 private:
  struct Terms {
    double count;
    Eigen::MatrixXd b;  // A x M (m x p): u_i = b l'
    Eigen::MatrixXd x;  // w_i = x' u_i
  };
  std::vector<Terms> terms_;
  Eigen::MatrixXd model_, empirical_, biasReduced_;
  double patients_ = 0;
};

// The denominator df of an F test of q rows rotated to independent ones,
// from each one's df nu: E = sum nu / (nu - 2), 2E / (E - q); their mean
// where all are equal, 2 where one is 2 or less.
double combinedDf(const std::vector<double>& nu);

}  // namespace simensayo
