#pragma once
// The covariance structures of the MMRM's visits (their list is
// common/covariance_structures.h) as the fit takes them: each
// is a map theta -> Sigma from its own parameters (those a report of the
// structure names: variances, a correlation, covariances by lag) with its
// Jacobian and second derivatives, a start from the moments of the
// residuals and the names of what the fit reports. The REML criterion works
// on Sigma's elements psi (the lower triangle row by row, mmrm_criterion.h);
// the search, Satterthwaite and Kenward-Roger reach theta through
// d psi / d theta and d2 psi / d theta2, the latter 0 for a structure linear
// in its parameters (Kenward-Roger's term in the second derivatives of Sigma
// is then 0 too).
//
// AR(1) and its heterogeneous form take the visits in their order: the lag
// of two visits is how many visits of the replicate lie between them, plus
// one, whatever their times.

#include <Eigen/Dense>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/covariance_structures.h"

namespace simensayo {

std::span<const CovarianceStructureEntry> covarianceStructures();
const CovarianceStructureEntry& covarianceStructure(CovarianceStructure s);
// Null for a word of none.
const CovarianceStructureEntry* findCovarianceStructure(std::string_view word);

// A structure over so many visits.
class CovarianceModel {
 public:
  virtual ~CovarianceModel() = default;

  int visits() const { return visits_; }
  virtual int parameters() const = 0;
  // Sigma is linear in theta (its second derivatives 0).
  virtual bool linear() const = 0;
  // Sigma at theta; false outside the parameters' domain (a variance not
  // above 0, a correlation not inside its bounds).
  virtual bool covariance(const Eigen::VectorXd& theta, Eigen::MatrixXd& sigma) const = 0;
  // d psi / d theta (K x q, K = V (V + 1) / 2).
  virtual Eigen::MatrixXd jacobian(const Eigen::VectorXd& theta) const = 0;
  // sum_k c_k d2 psi_k / d theta2 (q x q): the second derivatives weighted
  // by a vector over psi. 0 for a linear structure.
  virtual Eigen::MatrixXd secondDerivatives(const Eigen::VectorXd& theta, const Eigen::VectorXd& c) const = 0;
  // (sum_ij w_ij d2 psi_k / d theta_i d theta_j)_k (a vector over psi), for a
  // symmetric q x q w.
  virtual Eigen::VectorXd contractedSecondDerivatives(const Eigen::VectorXd& theta, const Eigen::MatrixXd& w) const = 0;
  // theta from a positive definite covariance (the moments of the
  // residuals): the structure's members nearest it by simple averages,
  // inside the domain.
  virtual Eigen::VectorXd start(const Eigen::MatrixXd& moments) const = 0;
  // What the fit reports: the names of its sds and correlations, and their
  // values at Sigma (in the same order).
  virtual std::vector<std::string> reportNames(const std::vector<int>& visitNumbers) const = 0;
  virtual std::vector<double> report(const Eigen::MatrixXd& sigma) const = 0;

 protected:
  explicit CovarianceModel(int visits) : visits_(visits) {}
  int visits_;
};

// REQUIRES: visits >= 1.
std::unique_ptr<CovarianceModel> covarianceModel(CovarianceStructure s, int visits);

}  // namespace simensayo
