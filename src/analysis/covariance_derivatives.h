#pragma once
// How the fixed effects' covariance of a REML fit moves with the covariance
// parameters, for the rules that need more than the estimate (small-sample
// degrees of freedom, identifiability). The observations' covariance is
// linear in the K parameters psi: V = sum_k psi_k G_k; X is the fixed
// effects' design in the model's own coding and Phi = (X'V^-1 X)^-1.

#include <Eigen/Dense>
#include <vector>

namespace simensayo {

struct CovarianceDerivatives {
  // P_k = X'V^-1 G_k V^-1 X (p x p): d Phi / d psi_k = Phi P_k Phi.
  std::vector<Eigen::MatrixXd> p;
  // The expected REML information of psi (K x K): 1/2 tr(R G_k R G_l),
  // R = V^-1 - V^-1 X Phi X'V^-1.
  Eigen::MatrixXd expectedInformation;
  // 1/2 tr(V^-1 G_k V^-1 G_k): the information without fixed effects, a
  // scale for each parameter that only a G_k of zero on the data makes 0.
  Eigen::VectorXd informationScale;
};

enum class Identification {
  Identified,
  // Some parameters cannot be told apart, but V (and so the fixed effects
  // and their covariance) is the same whichever way they are split.
  VarianceSplitUnidentified,
  // The REML likelihood is flat in a direction that moves Phi: the standard
  // errors are wherever the search stopped.
  FixedEffectsCovarianceUnidentified,
};

// From the expected information scaled to unit diagonal (by informationScale):
// a direction whose eigenvalue is below 1e-9 is one the data cannot tell.
Identification identification(const CovarianceDerivatives& d);

}  // namespace simensayo
