#pragma once
// A REML fit at its optimum, as the rules that test its fixed effects see it
// (a df rule is a function of a finished fit, apart from fitting). Each
// tested quantity is a row l of weights on the fixed effects beta, which are
// in the model's own coding; Phi = Cov(beta-hat) at the optimum.

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "analysis/analysis_fit.h"
#include "analysis/cluster_sandwich.h"
#include "analysis/covariance_derivatives.h"

namespace simensayo {

struct TestedRow {
  std::string name;
  Eigen::RowVectorXd l;
  double classicalDf;  // the model's own rule
};

// The observed information of the covariance parameters at the optimum, in
// the fit's own free parameters phi (those a face of the boundary holds left
// out): the Hessian of -2 log L_R in phi, and d psi / d phi (K x dim phi).
struct ObservedInformation {
  Eigen::MatrixXd hessian;
  Eigen::MatrixXd jacobian;
};

class FinishedFit {
 public:
  virtual ~FinishedFit() = default;

  // Status, reason, counts, variance parameters, log-likelihood and
  // iterations; its coefficients are left to a df rule.
  AnalysisFit summary;
  Eigen::VectorXd beta;
  Eigen::MatrixXd phi;
  std::vector<TestedRow> fixed;        // the model's coefficients, as it names them
  std::vector<TestedRow> comparisons;  // group g minus group 1, g = 2..G
  double globalClassicalDf = 0;        // of the test of all comparisons at once
  // The information of the covariance parameters that Kenward and Roger's
  // rule inverts: the expected one (as pbkrtest computes it) or the observed
  // one at the optimum (as SAS PROC MIXED does by default). Observed
  // REQUIRES an observedInformation() in psi itself (its Jacobian the
  // identity).
  enum class Information { Expected, Observed };
  Information kenwardRogerInformation = Information::Expected;

  // The derivatives of Phi and the information of the covariance parameters
  // at the optimum (they cost more than the estimates: asked for only by the
  // rules that need them).
  virtual CovarianceDerivatives covarianceDerivatives() const = 0;
  // sum_kl w_kl X'V^-1 G_k V^-1 G_l V^-1 X, for a symmetric K x K w.
  virtual Eigen::MatrixXd weightedSecondDerivatives(const Eigen::MatrixXd& w) const = 0;
  virtual ObservedInformation observedInformation() const = 0;
  // False for a row whose estimate or standard error rests on what the data
  // cannot tell (the likelihood flat along a variance that moves it): such a
  // row is left untested. Every row is determined unless a fit says not.
  virtual bool determined(const Eigen::RowVectorXd& /*l*/) const { return true; }
  // The patients as the cluster sandwich sees them, at the optimum, in
  // beta's coding; none where the model has no sandwich.
  virtual std::vector<SandwichBlock> sandwichBlocks() const { return {}; }
  // Moves the comparisons (group g minus group 1) to the visit numbered
  // `visit` (1 = V0), for a model with a mean per group and visit; false
  // where it has none there (the slopes model, a visit the fit has not).
  // A fit that failed keeps its rows and says true.
  virtual bool compareAtVisit(int /*visit*/) { return false; }
};

}  // namespace simensayo
