#include "analysis/df_rules.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "analysis/distributions.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Coefficient untested(const TestedRow& row) { return {row.name, kNaN, kNaN, kNaN, kNaN, kNaN}; }

Coefficient tTest(const std::string& name, double estimate, double variance, double df) {
  const double se = std::sqrt(variance);
  const double t = estimate / se;
  return {name, estimate, se, df, t, studentTwoSidedP(t, df)};
}

Eigen::MatrixXd stacked(const std::vector<TestedRow>& rows, Eigen::Index p) {
  Eigen::MatrixXd l(rows.size(), p);
  for (size_t i = 0; i < rows.size(); ++i) l.row(i) = rows[i].l;
  return l;
}

// F = (L b)'(L Phi L')^-1 (L b) / q.
double waldF(const Eigen::MatrixXd& l, const Eigen::VectorXd& beta, const Eigen::MatrixXd& phi) {
  const Eigen::VectorXd d = l * beta;
  const Eigen::MatrixXd v = l * phi * l.transpose();
  return d.dot(v.ldlt().solve(d)) / static_cast<double>(l.rows());
}

AnalysisFit classical(const FinishedFit& fit) {
  AnalysisFit out = fit.summary;
  for (const TestedRow& r : fit.fixed)
    out.fixed.push_back(tTest(r.name, r.l.dot(fit.beta), r.l * fit.phi * r.l.transpose(), r.classicalDf));
  for (const TestedRow& r : fit.comparisons)
    out.comparisons.push_back(tTest(r.name, r.l.dot(fit.beta), r.l * fit.phi * r.l.transpose(), r.classicalDf));
  if (fit.comparisons.empty()) {
    out.global = {kNaN, kNaN, kNaN, kNaN};
  } else {
    const double q = static_cast<double>(fit.comparisons.size());
    const double f = waldF(stacked(fit.comparisons, fit.beta.size()), fit.beta, fit.phi);
    out.global = {f, q, fit.globalClassicalDf, snedecorUpperP(f, q, fit.globalClassicalDf)};
  }
  return out;
}

// A symmetric matrix's inverse, or its pseudo-inverse where it is singular.
Eigen::MatrixXd symmetricInverse(const Eigen::MatrixXd& m) {
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(m);
  const double top = eigen.eigenvalues().cwiseAbs().maxCoeff();
  Eigen::VectorXd inv = eigen.eigenvalues();
  for (Eigen::Index i = 0; i < inv.size(); ++i) inv[i] = std::fabs(inv[i]) > 1e-10 * top ? 1.0 / inv[i] : 0.0;
  return eigen.eigenvectors() * inv.asDiagonal() * eigen.eigenvectors().transpose();
}

// Satterthwaite's rule as lmerTest computes it: the variance of l beta-hat
// by the delta method, with the covariance of the covariance parameters
// 2 H^-1 from the observed Hessian H of -2 log L_R at the optimum:
// df = 2 (l Phi l')^2 / (g' 2H^-1 g), g_j = l dPhi/dphi_j l'. Several rows
// are rotated to independent ones (the eigenvectors of L Phi L') and their
// dfs combined as E = sum nu / (nu - 2), df = 2E / (E - q).
class Satterthwaite {
 public:
  explicit Satterthwaite(const FinishedFit& fit) : fit_(fit) {
    const CovarianceDerivatives d = fit.covarianceDerivatives();
    const ObservedInformation o = fit.observedInformation();
    covariance_ = 2.0 * symmetricInverse(o.hessian);
    for (Eigen::Index j = 0; j < o.jacobian.cols(); ++j) {
      Eigen::MatrixXd dp = Eigen::MatrixXd::Zero(fit.phi.rows(), fit.phi.cols());
      for (size_t k = 0; k < d.p.size(); ++k) dp += o.jacobian(k, j) * d.p[k];
      phiDerivatives_.push_back(fit.phi * dp * fit.phi);
    }
  }

  double df(const Eigen::RowVectorXd& l) const {
    const double v = l * fit_.phi * l.transpose();
    Eigen::VectorXd g(phiDerivatives_.size());
    for (size_t j = 0; j < phiDerivatives_.size(); ++j) g[j] = l * phiDerivatives_[j] * l.transpose();
    return 2.0 * v * v / g.dot(covariance_ * g);
  }

  Coefficient test(const TestedRow& r) const {
    return tTest(r.name, r.l.dot(fit_.beta), r.l * fit_.phi * r.l.transpose(), df(r.l));
  }

  GlobalTest test(const Eigen::MatrixXd& l) const {
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(l * fit_.phi * l.transpose());
    const Eigen::VectorXd lambda = eigen.eigenvalues();
    const double q = static_cast<double>(l.rows());
    double f = 0;
    std::vector<double> nu;
    for (Eigen::Index m = 0; m < l.rows(); ++m) {
      const Eigen::RowVectorXd row = eigen.eigenvectors().col(m).transpose() * l;
      const double e = row.dot(fit_.beta);
      f += e * e / lambda[m];
      nu.push_back(df(row));
    }
    f /= q;
    double den = nu[0];
    if (nu.size() > 1) {
      bool equal = true, small = false;
      double e = 0, mean = 0;
      for (double v : nu) {
        equal = equal && std::fabs(v - nu[0]) < 1e-8;
        small = small || v <= 2;
        e += v / (v - 2);
        mean += v / q;
      }
      den = equal ? mean : small ? 2.0 : 2 * e / (e - q);
    }
    return {f, q, den, snedecorUpperP(f, q, den)};
  }

 private:
  const FinishedFit& fit_;
  Eigen::MatrixXd covariance_;
  std::vector<Eigen::MatrixXd> phiDerivatives_;
};

// Kenward and Roger's rule as pbkrtest and SAS compute it (the covariance
// linear in its parameters, so without their second derivatives): the
// adjusted covariance Phi_A = Phi + 2 Phi (sum_kl W_kl (Q_kl - P_k Phi P_l)) Phi,
// W the inverse of the information (expected, as pbkrtest; or observed, as
// SAS: the fit says which), and the F (or t) test of L beta on Phi_A with its
// scaling and denominator df from A1 and A2.
class KenwardRoger {
 public:
  explicit KenwardRoger(const FinishedFit& fit) : fit_(fit) {
    const CovarianceDerivatives d = fit.covarianceDerivatives();
    // The observed information is half the Hessian of -2 log L_R.
    w_ = symmetricInverse(fit.kenwardRogerInformation == FinishedFit::Information::Observed
                              ? Eigen::MatrixXd(0.5 * fit.observedInformation().hessian)
                              : d.expectedInformation);
    p_ = d.p;
    Eigen::MatrixXd u = fit.weightedSecondDerivatives(w_);
    const Eigen::Index k = static_cast<Eigen::Index>(p_.size());
    for (Eigen::Index i = 0; i < k; ++i) {
      Eigen::MatrixXd pPhi = Eigen::MatrixXd::Zero(fit.phi.rows(), fit.phi.cols());
      for (Eigen::Index j = 0; j < k; ++j) pPhi += w_(i, j) * p_[j];
      u -= p_[i] * fit.phi * pPhi;
    }
    adjusted_ = fit.phi + 2.0 * fit.phi * u * fit.phi;
    adjusted_ = 0.5 * (adjusted_ + adjusted_.transpose()).eval();
  }

  struct Test {
    double f, scale, df;
  };

  // The scaled F of L beta = 0 on Phi_A, its scale and its denominator df.
  Test test(const Eigen::MatrixXd& l) const {
    const double q = static_cast<double>(l.rows());
    const Eigen::MatrixXd& phi = fit_.phi;
    const Eigen::Index k = static_cast<Eigen::Index>(p_.size());
    double a1 = 0, a2 = 0;
    if (l.rows() == 1) {
      // One row: each u_i = Theta Phi P_i Phi has rank one, so
      // tr(u_i u_j) = tr(u_i) tr(u_j) and A1 = A2 = g'W g, g_i = tr(u_i).
      const Eigen::RowVectorXd r = l * phi;
      const double c = r.dot(l.row(0));
      Eigen::VectorXd g(k);
      for (Eigen::Index i = 0; i < k; ++i) g[i] = (r * p_[i]).dot(r) / c;
      a1 = a2 = g.dot(w_ * g);
    } else {
      shared(l, a1, a2);
    }
    return finish(l, q, a1, a2);
  }

  // A1 and A2 of several rows.
  void shared(const Eigen::MatrixXd& l, double& a1, double& a2) const {
    const Eigen::MatrixXd& phi = fit_.phi;
    const Eigen::MatrixXd theta = l.transpose() * (l * phi * l.transpose()).ldlt().solve(l);
    const Eigen::Index k = static_cast<Eigen::Index>(p_.size());
    std::vector<Eigen::MatrixXd> u(k), uT(k);
    const Eigen::MatrixXd thetaPhi = theta * phi;
    for (Eigen::Index i = 0; i < k; ++i) {
      u[i] = thetaPhi * p_[i] * phi;
      uT[i] = u[i].transpose();
    }
    // tr(u_i u_j) as the sum of u_i's elements times u_j''s, both sums
    // symmetric in i and j.
    for (Eigen::Index i = 0; i < k; ++i)
      for (Eigen::Index j = 0; j <= i; ++j) {
        const double weight = (i == j ? 1.0 : 2.0) * w_(i, j);
        a1 += weight * u[i].trace() * u[j].trace();
        a2 += weight * (u[i].array() * uT[j].array()).sum();
      }
  }

  Test finish(const Eigen::MatrixXd& l, double q, double a1, double a2) const {
    const double b = (a1 + 6 * a2) / (2 * q);
    const double g = ((q + 1) * a1 - (q + 4) * a2) / ((q + 2) * a2);
    const double c1 = g / (3 * q + 2 * (1 - g));
    const double c2 = (q - g) / (3 * q + 2 * (1 - g));
    const double c3 = (q + 2 - g) / (3 * q + 2 * (1 - g));
    double v0 = 1 + c1 * b;
    const double v1 = 1 - c2 * b, v2 = 1 - c3 * b;
    if (std::fabs(v0) < 1e-10) v0 = 0;
    const double ratio = std::fabs(1 - a2 / q) < 1e-14 && std::fabs(v1) < 1e-14 ? 1.0 : (1 - a2 / q) / v1;
    const double rho = ratio * ratio * v0 / (v2 * q);
    const double df = 4 + (q + 2) / (q * rho - 1);
    const double scale = std::fabs(df - 4) < 1e-2 ? 1.0 : df * (1 - a2 / q) / (df - 2);
    const Eigen::VectorXd e = l * fit_.beta;
    const double wald = e.dot((l * adjusted_ * l.transpose()).ldlt().solve(e));
    return {scale * wald / q, scale, df};
  }

  Coefficient test(const TestedRow& r) const {
    const Test t = test(Eigen::MatrixXd(r.l));
    return tTest(r.name, r.l.dot(fit_.beta), r.l * adjusted_ * r.l.transpose(), t.df);
  }

  GlobalTest global(const Eigen::MatrixXd& l) const {
    const Test t = test(l);
    const double q = static_cast<double>(l.rows());
    return {t.f, q, t.df, snedecorUpperP(t.f, q, t.df)};
  }

 private:
  const FinishedFit& fit_;
  Eigen::MatrixXd w_;
  std::vector<Eigen::MatrixXd> p_;
  Eigen::MatrixXd adjusted_;
};

template <class Rule>
AnalysisFit smallSample(const FinishedFit& fit, const Rule& rule) {
  AnalysisFit out = fit.summary;
  for (const TestedRow& r : fit.fixed) out.fixed.push_back(rule.test(r));
  for (const TestedRow& r : fit.comparisons) out.comparisons.push_back(rule.test(r));
  if (fit.comparisons.empty()) {
    out.global = {kNaN, kNaN, kNaN, kNaN};
  } else if constexpr (std::is_same_v<Rule, KenwardRoger>) {
    out.global = rule.global(stacked(fit.comparisons, fit.beta.size()));
  } else {
    out.global = rule.test(stacked(fit.comparisons, fit.beta.size()));
  }
  return out;
}

// The rows a fit cannot determine, untested (and the global test with them).
AnalysisFit withUndetermined(const FinishedFit& fit, AnalysisFit out) {
  bool all = true;
  for (size_t i = 0; i < fit.fixed.size() && i < out.fixed.size(); ++i)
    if (!fit.determined(fit.fixed[i].l)) out.fixed[i] = untested(fit.fixed[i]);
  for (size_t i = 0; i < fit.comparisons.size() && i < out.comparisons.size(); ++i)
    if (!fit.determined(fit.comparisons[i].l)) {
      out.comparisons[i] = untested(fit.comparisons[i]);
      all = false;
    }
  if (!all) out.global = {kNaN, kNaN, kNaN, kNaN};
  return out;
}

AnalysisFit testedFit(const FinishedFit& fit, DfRule rule) {
  if (!hasEstimates(fit.summary.status) || fit.beta.size() == 0) {
    AnalysisFit out = fit.summary;
    for (const TestedRow& r : fit.fixed) out.fixed.push_back(untested(r));
    for (const TestedRow& r : fit.comparisons) out.comparisons.push_back(untested(r));
    out.global = {kNaN, kNaN, kNaN, kNaN};
    return out;
  }
  switch (rule) {
    case DfRule::Classical:
      break;
    case DfRule::Satterthwaite:
      return smallSample(fit, Satterthwaite(fit));
    case DfRule::KenwardRoger:
      return smallSample(fit, KenwardRoger(fit));
  }
  return classical(fit);
}

}  // namespace

AnalysisFit testFit(const FinishedFit& fit, DfRule rule) {
  if (fit.summary.status != FitStatus::NotIdentifiable) return testedFit(fit, rule);
  return withUndetermined(fit, testedFit(fit, rule));
}

}  // namespace simensayo
