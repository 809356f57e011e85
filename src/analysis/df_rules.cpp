#include "analysis/df_rules.h"

#include <cmath>
#include <limits>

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
    out.comparisons.push_back(
        tTest(r.name, r.l.dot(fit.beta), r.l * fit.phi * r.l.transpose(), r.classicalDf));
  if (fit.comparisons.empty()) {
    out.global = {kNaN, kNaN, kNaN, kNaN};
  } else {
    const double q = static_cast<double>(fit.comparisons.size());
    const double f = waldF(stacked(fit.comparisons, fit.beta.size()), fit.beta, fit.phi);
    out.global = {f, q, fit.globalClassicalDf, snedecorUpperP(f, q, fit.globalClassicalDf)};
  }
  return out;
}

}  // namespace

AnalysisFit testFit(const FinishedFit& fit, DfRule rule) {
  if (!hasEstimates(fit.summary.status) || fit.beta.size() == 0) {
    AnalysisFit out = fit.summary;
    for (const TestedRow& r : fit.fixed) out.fixed.push_back(untested(r));
    for (const TestedRow& r : fit.comparisons) out.comparisons.push_back(untested(r));
    out.global = {kNaN, kNaN, kNaN, kNaN};
    return out;
  }
  switch (rule) {
    case DfRule::Classical: break;
    case DfRule::Satterthwaite:
    case DfRule::KenwardRoger: break;  // (the small-sample rules come with their own file)
  }
  return classical(fit);
}

}  // namespace simensayo
