/*
 * Condenses blocks of patients into covariance matrices of the fixed effects and the degrees of
 * freedom for tests on them. The constructor passes over the blocks twice, because a block's
 * adjustment needs the inverse information summed over all of them. It keeps per-block products,
 * from which df() works without the residuals. A df of several rows runs the single-row df on each
 * rotated row and ends in combinedDf().
 */
#include "analysis/cluster_sandwich.h"

#include <cmath>
#include <utility>

namespace simensayo {
namespace {

// An eigenvalue of I - H_ii below this is a leverage of 1 (to rounding: the
// patient's value is its own fitted mean), left out of the inverse root.
constexpr double kLeverageOne = 1e-10;

// (I - x M x')^-1/2, the pseudo-inverse where an eigenvalue is 0.
Eigen::MatrixXd adjustment(const Eigen::MatrixXd& x, const Eigen::MatrixXd& m) {
  const Eigen::Index n = x.rows();
  Eigen::MatrixXd residualMaker = Eigen::MatrixXd::Identity(n, n) - x * m * x.transpose();
  // Rounding can leave x M x' slightly asymmetric. The eval() takes a copy first, since the
  // transpose reads the matrix being overwritten.
  residualMaker = 0.5 * (residualMaker + residualMaker.transpose()).eval();
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(residualMaker);
  Eigen::VectorXd root = eigen.eigenvalues();
  for (Eigen::Index i = 0; i < n; ++i) root[i] = root[i] > kLeverageOne ? 1.0 / std::sqrt(root[i]) : 0.0;
  return eigen.eigenvectors() * root.asDiagonal() * eigen.eigenvectors().transpose();
}

Eigen::MatrixXd symmetric(const Eigen::MatrixXd& m) { return 0.5 * (m + m.transpose()); }

}  // namespace

ClusterSandwich::ClusterSandwich(std::vector<SandwichBlock> blocks) {
  if (blocks.empty()) return;
  const Eigen::Index p = blocks.front().x.cols();
  Eigen::MatrixXd information = Eigen::MatrixXd::Zero(p, p);
  for (const SandwichBlock& b : blocks) {
    information += b.count * b.x.transpose() * b.x;
    patients_ += b.count;
  }
  model_ = symmetric(information.ldlt().solve(Eigen::MatrixXd::Identity(p, p)));
  Eigen::MatrixXd meat0 = Eigen::MatrixXd::Zero(p, p), meat2 = Eigen::MatrixXd::Zero(p, p);
  for (const SandwichBlock& b : blocks) {
    if (b.count <= 0) continue;
    const Eigen::MatrixXd a = adjustment(b.x, model_);
    const Eigen::MatrixXd ax = a * b.x;
    meat0 += b.x.transpose() * b.residuals * b.x;
    meat2 += ax.transpose() * b.residuals * ax;
    terms_.push_back({b.count, ax * model_, b.x});
  }
  empirical_ = symmetric(model_ * meat0 * model_);
  biasReduced_ = symmetric(model_ * meat2 * model_);
}

double ClusterSandwich::df(const Eigen::RowVectorXd& l) const {
  // G = D - W' M W over the patients: D_ii = u_i'u_i, W's columns w_i.
  const Eigen::Index p = model_.rows();
  double trace = 0, squares = 0;
  Eigen::MatrixXd s = Eigen::MatrixXd::Zero(p, p);
  Eigen::VectorXd u, w(p), mw(p);
  for (const Terms& t : terms_) {
    u.resize(t.b.rows());
    u.noalias() = t.b * l.transpose();
    w.noalias() = t.x.transpose() * u;
    mw.noalias() = model_ * w;
    const double a = u.squaredNorm();
    const double h = w.dot(mw);
    trace += t.count * (a - h);
    // The diagonal term is (a - h)^2, but its h^2 is left to the sum over pairs below, which
    // includes i = j. With a = 3 and h = 1, this adds 9 - 6 = 3 and the pairs add 1, giving 4 = (3
    // - 1)^2.
    squares += t.count * (a * a - 2.0 * a * h);
    s.selfadjointView<Eigen::Lower>().rankUpdate(w, t.count);
  }
  s = s.selfadjointView<Eigen::Lower>();
  const Eigen::MatrixXd ms = model_ * s;
  // This is tr(M S M S), equal to the sum of (w_i' M w_j)^2 over all pairs of patients, at the
  // cost of a p x p product.
  squares += (ms.array() * ms.transpose().array()).sum();
  return trace * trace / squares;
}

double ClusterSandwich::df(const Eigen::MatrixXd& l) const {
  if (l.rows() == 1) return df(Eigen::RowVectorXd(l.row(0)));
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(symmetric(l * biasReduced_ * l.transpose()));
  std::vector<double> nu;
  for (Eigen::Index m = 0; m < l.rows(); ++m)
    nu.push_back(df(Eigen::RowVectorXd(eigen.eigenvectors().col(m).transpose() * l)));
  return combinedDf(nu);
}

double combinedDf(const std::vector<double>& nu) {
  if (nu.empty()) return std::nan("");
  if (nu.size() == 1) return nu[0];
  const double q = static_cast<double>(nu.size());
  bool equal = true, small = false;
  double e = 0, mean = 0;
  for (double v : nu) {
    equal = equal && std::fabs(v - nu[0]) < 1e-8;
    small = small || v <= 2;
    e += v / (v - 2);
    mean += v / q;
  }
  // For nu = {4, 6}, e = 2 + 1.5 = 3.5 and the result is 7 / 1.5 = 4.67. Equality is tested first,
  // so two dfs of 1.5 give 1.5 and not 2. A df of exactly 2 makes e infinite, but neither branch
  // it can reach uses e.
  return equal ? mean : small ? 2.0 : 2 * e / (e - q);
}

}  // namespace simensayo
