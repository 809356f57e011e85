/*
 * Redoes a finished fit's tests with the cluster sandwich as the covariance of beta. Fits without
 * estimates, without sandwich blocks or under a rule that robustRule rejects keep their named
 * rows, filled with NaN. Otherwise one matrix serves both the t test of each row and the joint F
 * test of the comparisons, and the rule decides only the df.
 */
#include "analysis/robust_rule.h"

#include <cmath>
#include <limits>
#include <string>

#include "analysis/cluster_sandwich.h"
#include "analysis/distributions.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Coefficient untested(const TestedRow& row) { return {row.name, kNaN, kNaN, kNaN, kNaN, kNaN}; }

// Rows are appended to the copied summary, so its lists must arrive empty, as fitSlopes leaves
// them.
AnalysisFit untestedFit(const FinishedFit& fit) {
  AnalysisFit out = fit.summary;
  for (const TestedRow& r : fit.fixed) out.fixed.push_back(untested(r));
  for (const TestedRow& r : fit.comparisons) out.comparisons.push_back(untested(r));
  out.global = {kNaN, kNaN, kNaN, kNaN};
  return out;
}

}  // namespace

bool robustRule(DfRule rule) { return rule == DfRule::Classical || rule == DfRule::Satterthwaite; }

AnalysisFit testFitRobust(const FinishedFit& fit, DfRule rule) {
  if (!hasEstimates(fit.summary.status) || fit.beta.size() == 0) return untestedFit(fit);
  std::vector<SandwichBlock> blocks = fit.sandwichBlocks();
  if (blocks.empty() || !robustRule(rule)) {
    AnalysisFit out = untestedFit(fit);
    // Replaces even a converged status, since the estimates exist but cannot be tested this way.
    out.status = FitStatus::NotConverged;
    out.reason = blocks.empty() ? "el modelo no tiene errores estándar robustos"
                                : "los errores estándar robustos no tienen la corrección de Kenward-Roger";
    return out;
  }
  const ClusterSandwich sandwich(std::move(blocks));
  const Eigen::MatrixXd& phi = sandwich.biasReduced();
  const bool satterthwaite = rule == DfRule::Satterthwaite;
  auto test = [&](const TestedRow& r) -> Coefficient {
    // An undetermined row gets NaN here, which also rules out the joint test below.
    if (!fit.determined(r.l)) return untested(r);
    const double estimate = r.l.dot(fit.beta);
    const double se = std::sqrt(r.l * phi * r.l.transpose());
    const double df = satterthwaite ? sandwich.df(r.l) : r.classicalDf;
    const double t = estimate / se;
    return {r.name, estimate, se, df, t, studentTwoSidedP(t, df)};
  };
  AnalysisFit out = fit.summary;
  bool all = true;
  for (const TestedRow& r : fit.fixed) out.fixed.push_back(test(r));
  for (const TestedRow& r : fit.comparisons) {
    out.comparisons.push_back(test(r));
    all = all && std::isfinite(out.comparisons.back().standardError);
  }
  if (fit.comparisons.empty() || !all) {
    out.global = {kNaN, kNaN, kNaN, kNaN};
    return out;
  }
  Eigen::MatrixXd l(fit.comparisons.size(), fit.beta.size());
  for (size_t i = 0; i < fit.comparisons.size(); ++i) l.row(static_cast<Eigen::Index>(i)) = fit.comparisons[i].l;
  const Eigen::VectorXd d = l * fit.beta;
  const double q = static_cast<double>(l.rows());
  // Wald F: d'(L phi L')^-1 d / q. With one comparison it is t squared: estimate 2 and standard
  // error 0.5 give t = 4 and F = 2 * 2 / 0.25 = 16.
  const double f = d.dot((l * phi * l.transpose()).ldlt().solve(d)) / q;
  const double den = satterthwaite ? sandwich.df(l) : fit.globalClassicalDf;
  out.global = {f, q, den, snedecorUpperP(f, q, den)};
  return out;
}

}  // namespace simensayo
