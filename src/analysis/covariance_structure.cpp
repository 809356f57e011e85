/*
 * Maps a structure's own parameters theta to the visits' covariance matrix, with first and second
 * derivatives, starting values and reported figures. Elementwise does the loops over the lower
 * triangle, and each concrete structure supplies one element at a time with its gradient and,
 * where it is not linear, its Hessian. Only covariance() checks that theta is in the domain; the
 * derivative methods take that for granted. Reports are computed from Sigma and not from theta.
 * The functions at the end look structures up in the shared table and build the model for one of
 * them.
 */
#include "analysis/covariance_structure.h"

#include <algorithm>
#include <cmath>

namespace simensayo {

using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

// Position of element (a, b) in the lower triangle stored row by row, for a >= b only: (2, 1)
// gives 3 + 1 = 4. With a < b it would land on another element's place.
int psiIndex(int a, int b) { return a * (a + 1) / 2 + b; }

// A structure given element by element: Sigma_ab (a >= b) at theta, with its
// gradient and Hessian in theta.
class Elementwise : public CovarianceModel {
 public:
  explicit Elementwise(int visits) : CovarianceModel(visits) {}

  // REQUIRES: theta inside the domain. grad (q) and hess (q x q) are zero
  // on entry; hess may be null (then left alone).
  virtual double element(const VectorXd& theta, int a, int b, VectorXd& grad, MatrixXd* hess) const = 0;
  // Called after covariance() has checked theta's size and that its entries are finite, so
  // implementations index it directly.
  virtual bool inside(const VectorXd& theta) const = 0;

  bool covariance(const VectorXd& theta, MatrixXd& sigma) const override {
    if (theta.size() != parameters() || !theta.allFinite() || !inside(theta)) return false;
    const int V = visits_;
    sigma.resize(V, V);
    VectorXd grad = VectorXd::Zero(parameters());
    for (int a = 0; a < V; ++a)
      for (int b = 0; b <= a; ++b) {
        // element() writes only the entries that are not zero, so whatever the previous element
        // left must be cleared first, here and in the loops below.
        grad.setZero();
        sigma(a, b) = sigma(b, a) = element(theta, a, b, grad, nullptr);
      }
    return sigma.allFinite();
  }

  MatrixXd jacobian(const VectorXd& theta) const override {
    const int V = visits_, q = parameters();
    MatrixXd j(V * (V + 1) / 2, q);
    VectorXd grad(q);
    for (int a = 0; a < V; ++a)
      for (int b = 0; b <= a; ++b) {
        grad.setZero();
        element(theta, a, b, grad, nullptr);
        j.row(psiIndex(a, b)) = grad.transpose();
      }
    return j;
  }

  MatrixXd secondDerivatives(const VectorXd& theta, const VectorXd& c) const override {
    const int V = visits_, q = parameters();
    MatrixXd out = MatrixXd::Zero(q, q);
    // Needed for more than speed: the linear structures' element() ignores the Hessian argument.
    if (linear()) return out;
    VectorXd grad(q);
    MatrixXd hess(q, q);
    for (int a = 0; a < V; ++a)
      for (int b = 0; b <= a; ++b) {
        const double weight = c[psiIndex(a, b)];
        if (weight == 0) continue;
        grad.setZero();
        hess.setZero();
        element(theta, a, b, grad, &hess);
        out += weight * hess;
      }
    return out;
  }

  VectorXd contractedSecondDerivatives(const VectorXd& theta, const MatrixXd& w) const override {
    const int V = visits_, q = parameters();
    VectorXd out = VectorXd::Zero(V * (V + 1) / 2);
    if (linear()) return out;
    VectorXd grad(q);
    MatrixXd hess(q, q);
    for (int a = 0; a < V; ++a)
      for (int b = 0; b <= a; ++b) {
        grad.setZero();
        hess.setZero();
        element(theta, a, b, grad, &hess);
        // The sum of the elementwise product is sum_ij w_ij h_ij, so off-diagonal second
        // derivatives count twice, once from each side of the symmetric matrices.
        out[psiIndex(a, b)] = (hess.array() * w.array()).sum();
      }
    return out;
  }

 protected:
  // The moments' mean variance, and their mean correlation at lag L (all
  // off-diagonal pairs for L = 0).
  static double meanVariance(const MatrixXd& m) { return m.diagonal().mean(); }
  // With no pair at the lag (a single visit, or a lag of V or more) n stays 0 and the result is 0.
  // A result that is not finite, as from a zero variance, also becomes 0, so that callers can
  // clamp it.
  static double meanCorrelation(const MatrixXd& m, int lag) {
    const int V = static_cast<int>(m.rows());
    double sum = 0;
    int n = 0;
    for (int a = 0; a < V; ++a)
      for (int b = 0; b < a; ++b)
        if (lag == 0 || a - b == lag) {
          sum += m(a, b) / std::sqrt(m(a, a) * m(b, b));
          ++n;
        }
    const double r = n ? sum / n : 0.0;
    return std::isfinite(r) ? r : 0.0;
  }
  // The lowest correlation common to every pair that keeps V visits
  // positive definite, with a margin.
  double lowestEqualCorrelation() const { return visits_ > 1 ? -0.5 / (visits_ - 1) : -0.5; }
};

// Sigma's elements themselves: theta = psi.
class Unstructured final : public Elementwise {
 public:
  using Elementwise::Elementwise;
  int parameters() const override { return visits_ * (visits_ + 1) / 2; }
  bool linear() const override { return true; }
  // Looks at the variances alone. A theta that passes can still give a matrix that is not positive
  // definite, so a true from covariance() does not replace a factorisation.
  bool inside(const VectorXd& theta) const override {
    for (int a = 0; a < visits_; ++a)
      if (!(theta[psiIndex(a, a)] > 0)) return false;
    return true;
  }
  double element(const VectorXd& theta, int a, int b, VectorXd& grad, MatrixXd*) const override {
    grad[psiIndex(a, b)] = 1;
    return theta[psiIndex(a, b)];
  }
  VectorXd start(const MatrixXd& m) const override {
    VectorXd theta(parameters());
    for (int a = 0; a < visits_; ++a)
      for (int b = 0; b <= a; ++b) theta[psiIndex(a, b)] = m(a, b);
    return theta;
  }
  std::vector<std::string> reportNames(const std::vector<int>& visits) const override {
    std::vector<std::string> out;
    for (int v : visits) out.push_back("sd_visita" + std::to_string(v));
    // Pairs run along the upper triangle, and report() below must keep the same order. It is not
    // psi's order: with four visits the third correlation here is 1-4, while in psi's lower
    // triangle it is 2-3.
    for (size_t a = 0; a < visits.size(); ++a)
      for (size_t b = a + 1; b < visits.size(); ++b)
        out.push_back("correlacion_visitas_" + std::to_string(visits[a]) + "_" + std::to_string(visits[b]));
    return out;
  }
  std::vector<double> report(const MatrixXd& s) const override {
    std::vector<double> out;
    for (int v = 0; v < visits_; ++v) out.push_back(std::sqrt(s(v, v)));
    for (int a = 0; a < visits_; ++a)
      for (int b = a + 1; b < visits_; ++b) out.push_back(s(a, b) / std::sqrt(s(a, a) * s(b, b)));
    return out;
  }
};

// theta = (c, d): Sigma = c 11' + d I, c the covariance of two visits and d
// the variance beyond it (linear).
class CompoundSymmetry final : public Elementwise {
 public:
  using Elementwise::Elementwise;
  int parameters() const override { return 2; }
  bool linear() const override { return true; }
  bool inside(const VectorXd& t) const override { return t[1] > 0 && t[1] + visits_ * t[0] > 0; }
  double element(const VectorXd& t, int a, int b, VectorXd& grad, MatrixXd*) const override {
    grad[0] = 1;
    if (a == b) grad[1] = 1;
    return a == b ? t[0] + t[1] : t[0];
  }
  VectorXd start(const MatrixXd& m) const override {
    const double v = meanVariance(m);
    // An equal correlation must lie above -1 / (V - 1). The lower clamp is half of that, -0.25 for
    // three visits where the limit is -0.5, and 0.9 keeps the start away from a singular matrix.
    const double r = std::clamp(meanCorrelation(m, 0), lowestEqualCorrelation(), 0.9);
    // Splits the mean variance so that c + d = v: v = 4 and r = 0.25 give c = 1 and d = 3.
    return Eigen::Vector2d(r * v, (1 - r) * v);
  }
  std::vector<std::string> reportNames(const std::vector<int>&) const override { return {"sd", "correlacion"}; }
  std::vector<double> report(const MatrixXd& s) const override {
    return {std::sqrt(s(0, 0)), visits_ > 1 ? s(1, 0) / s(0, 0) : 0.0};
  }
};

// theta = (sigma2, rho): Sigma_ab = sigma2 rho^|a - b|.
class Ar1 final : public Elementwise {
 public:
  using Elementwise::Elementwise;
  int parameters() const override { return 2; }
  bool linear() const override { return false; }
  bool inside(const VectorXd& t) const override { return t[0] > 0 && std::fabs(t[1]) < 1; }
  double element(const VectorXd& t, int a, int b, VectorXd& grad, MatrixXd* hess) const override {
    const int lag = a - b;
    // The lag is not negative because a >= b. At lag 0 the derivative is set to 0 outright, since
    // rho = 0 would otherwise give 0 times an infinite power. With sigma2 = 4, rho = 0.5 and lag
    // 2, f = 0.25 and f1 = 1, so the element is 1 and its gradient (0.25, 4).
    const double rho = t[1], f = std::pow(rho, lag), f1 = lag >= 1 ? lag * std::pow(rho, lag - 1) : 0.0;
    grad[0] = f;
    grad[1] = t[0] * f1;
    if (hess) {
      (*hess)(0, 1) = (*hess)(1, 0) = f1;
      (*hess)(1, 1) = lag >= 2 ? t[0] * lag * (lag - 1) * std::pow(rho, lag - 2) : 0.0;
    }
    return t[0] * f;
  }
  VectorXd start(const MatrixXd& m) const override {
    // Uses neighbouring visits only, because the lag 1 correlation is rho itself while longer lags
    // hold its powers.
    return Eigen::Vector2d(meanVariance(m), std::clamp(meanCorrelation(m, 1), -0.9, 0.9));
  }
  std::vector<std::string> reportNames(const std::vector<int>&) const override { return {"sd", "correlacion"}; }
  std::vector<double> report(const MatrixXd& s) const override {
    return {std::sqrt(s(0, 0)), visits_ > 1 ? s(1, 0) / s(0, 0) : 0.0};
  }
};

// theta = (v_1 .. v_V, rho): Sigma_ab = sqrt(v_a v_b) f(rho, |a - b|), f
// rho itself (heterogeneous compound symmetry) or rho^|a - b|
// (heterogeneous AR(1)).
class Heterogeneous final : public Elementwise {
 public:
  Heterogeneous(int visits, bool autoregressive) : Elementwise(visits), autoregressive_(autoregressive) {}
  int parameters() const override { return visits_ + 1; }
  bool linear() const override { return false; }
  bool inside(const VectorXd& t) const override {
    for (int a = 0; a < visits_; ++a)
      if (!(t[a] > 0)) return false;
    const double rho = t[visits_];
    // The square roots of the variances only rescale rows and columns, so positive definiteness
    // rests on rho alone. In the equal-correlation form with four visits, rho must lie above -1/3
    // and below 1.
    return autoregressive_ ? std::fabs(rho) < 1 : rho < 1 && rho * (visits_ - 1) > -1;
  }
  double element(const VectorXd& t, int a, int b, VectorXd& grad, MatrixXd* hess) const override {
    // The diagonal is the parameter itself, with a zero Hessian as on entry. It must leave here:
    // below, a and b are taken as different indices, and with a == b the second assignment to the
    // gradient would overwrite the first.
    if (a == b) {
      grad[a] = 1;
      return t[a];
    }
    const int r = visits_, lag = a - b;
    const double rho = t[r];
    double f = rho, f1 = 1, f2 = 0;
    if (autoregressive_) {
      f = std::pow(rho, lag);
      // The lag is at least 1 off the diagonal, so this power needs no guard; the second
      // derivative does at lag 1.
      f1 = lag * std::pow(rho, lag - 1);
      f2 = lag >= 2 ? lag * (lag - 1) * std::pow(rho, lag - 2) : 0.0;
    }
    const double sa = std::sqrt(t[a]), sb = std::sqrt(t[b]);
    // The derivative is taken in the variance, not the sd, hence the division by 2 sa. With
    // variances 9 and 4 and rho = 0.5 in the equal-correlation form, the element is 3 and the
    // gradient is 1/6, 0.375 and 6.
    grad[a] = f * sb / (2 * sa);
    grad[b] = f * sa / (2 * sb);
    grad[r] = sa * sb * f1;
    if (hess) {
      MatrixXd& h = *hess;
      h(a, a) = -f * sb / (4 * sa * sa * sa);
      h(b, b) = -f * sa / (4 * sb * sb * sb);
      h(a, b) = h(b, a) = f / (4 * sa * sb);
      h(a, r) = h(r, a) = f1 * sb / (2 * sa);
      h(b, r) = h(r, b) = f1 * sa / (2 * sb);
      h(r, r) = sa * sb * f2;
    }
    return sa * sb * f;
  }
  VectorXd start(const MatrixXd& m) const override {
    VectorXd t(parameters());
    t.head(visits_) = m.diagonal();
    // The autoregressive form starts from the lag 1 pairs, where the correlation is rho. The other
    // form averages over all pairs, with the lower clamp that keeps equal correlations positive
    // definite.
    t[visits_] = autoregressive_ ? std::clamp(meanCorrelation(m, 1), -0.9, 0.9)
                                 : std::clamp(meanCorrelation(m, 0), lowestEqualCorrelation(), 0.9);
    return t;
  }
  std::vector<std::string> reportNames(const std::vector<int>& visits) const override {
    std::vector<std::string> out;
    for (int v : visits) out.push_back("sd_visita" + std::to_string(v));
    out.push_back("correlacion");
    return out;
  }
  std::vector<double> report(const MatrixXd& s) const override {
    std::vector<double> out;
    for (int v = 0; v < visits_; ++v) out.push_back(std::sqrt(s(v, v)));
    out.push_back(visits_ > 1 ? s(1, 0) / std::sqrt(s(0, 0) * s(1, 1)) : 0.0);
    return out;
  }

 private:
  bool autoregressive_;
};

// theta = (g_0 .. g_{V-1}): Sigma_ab = g_|a - b|, the covariance at each lag
// (linear).
class Toeplitz final : public Elementwise {
 public:
  using Elementwise::Elementwise;
  int parameters() const override { return visits_; }
  bool linear() const override { return true; }
  // Only the variance is checked here; the covariances at the other lags can still make Sigma
  // indefinite, which is why start() factorises its candidate.
  bool inside(const VectorXd& t) const override { return t[0] > 0; }
  double element(const VectorXd& t, int a, int b, VectorXd& grad, MatrixXd*) const override {
    grad[a - b] = 1;
    return t[a - b];
  }
  VectorXd start(const MatrixXd& m) const override {
    const double v = meanVariance(m);
    VectorXd t(visits_);
    t[0] = v;
    for (int lag = 1; lag < visits_; ++lag) t[lag] = std::clamp(meanCorrelation(m, lag), -0.9, 0.9) * v;
    // Halved beyond lag 0 until positive definite.
    MatrixXd sigma;
    // Correlations clamped lag by lag need not fit together. For three visits, 0.9 at lag 1 and
    // -0.9 at lag 2 give a negative determinant, while one halving to 0.45 and -0.45 gives a
    // correlation determinant of about 0.21. Halving moves Sigma towards v I, which is positive
    // definite. The smallest Cholesky diagonal is compared with sqrt(v) so that the test does not
    // depend on the data's units.
    for (int shrink = 0; shrink < 60; ++shrink) {
      covariance(t, sigma);
      const Eigen::LLT<MatrixXd> llt(sigma);
      if (llt.info() == Eigen::Success && llt.matrixL().toDenseMatrix().diagonal().minCoeff() > 1e-3 * std::sqrt(v))
        break;
      t.tail(visits_ - 1) *= 0.5;
    }
    return t;
  }
  std::vector<std::string> reportNames(const std::vector<int>&) const override {
    std::vector<std::string> out{"sd"};
    for (int lag = 1; lag < visits_; ++lag) out.push_back("correlacion_retardo_" + std::to_string(lag));
    return out;
  }
  std::vector<double> report(const MatrixXd& s) const override {
    std::vector<double> out{std::sqrt(s(0, 0))};
    for (int lag = 1; lag < visits_; ++lag) out.push_back(s(lag, 0) / s(0, 0));
    return out;
  }
};

}  // namespace

std::span<const CovarianceStructureEntry> covarianceStructures() { return kCovarianceStructures; }

// A structure absent from the table gets the first entry instead of an error.
const CovarianceStructureEntry& covarianceStructure(CovarianceStructure s) {
  for (const CovarianceStructureEntry& e : kCovarianceStructures)
    if (e.structure == s) return e;
  return kCovarianceStructures[0];
}

// The pointer refers to an entry of the shared table, so the caller must not delete it.
const CovarianceStructureEntry* findCovarianceStructure(std::string_view word) {
  for (const CovarianceStructureEntry& e : kCovarianceStructures)
    if (word == e.word) return &e;
  return nullptr;
}

std::unique_ptr<CovarianceModel> covarianceModel(CovarianceStructure s, int visits) {
  switch (s) {
    // Leaves the switch for the return at the end, which also takes a value that has no case. A
    // new structure without a case here would therefore be fitted as unstructured.
    case CovarianceStructure::Unstructured:
      break;
    case CovarianceStructure::CompoundSymmetry:
      return std::make_unique<CompoundSymmetry>(visits);
    case CovarianceStructure::HeterogeneousCompoundSymmetry:
      return std::make_unique<Heterogeneous>(visits, false);
    case CovarianceStructure::Ar1:
      return std::make_unique<Ar1>(visits);
    case CovarianceStructure::HeterogeneousAr1:
      return std::make_unique<Heterogeneous>(visits, true);
    case CovarianceStructure::Toeplitz:
      return std::make_unique<Toeplitz>(visits);
  }
  return std::make_unique<Unstructured>(visits);
}

}  // namespace simensayo
