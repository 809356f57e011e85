#include "power/closed_form_power.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/noncentral_t.h"
#include "common/run_error.h"
#include "power/study_analysis.h"

namespace simensayo {
namespace {

constexpr int kMost = kVisitRows;
using Small = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kMost, kMost>;
using SmallVector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMost, 1>;

// The model's covariance of a patient's values at the visits: formula 1's
// intercept and slope with their covariance, and on the diagonal the
// model's variance of a value (formulas 2 and 3 draw each value afresh).
Small covariance(const GeneralModelInputs& in, int visits) {
  Small sigma = Small::Zero(visits, visits);
  for (int u = 1; u <= visits; ++u)
    for (int v = 1; v <= visits; ++v) sigma(u - 1, v - 1) = modelCovariance(in, u, v);
  return sigma;
}

// The covariance of the visits after the first given the first.
Small givenFirst(const Small& sigma) {
  const Eigen::Index later = sigma.rows() - 1;
  const SmallVector cross = sigma.col(0).tail(later);
  Small out = sigma.bottomRightCorner(later, later);
  out.noalias() -= cross * cross.transpose() / sigma(0, 0);
  return out;
}

// A group's patterns of visits observed (bit v - 1 for visit v) with their
// chances; the empty pattern (a patient left out) is not among them.
struct Pattern {
  unsigned visits;
  double chance;
};

// False when a chance is not the draw's alone.
bool patternsOf(const DropoutRule& dropout, int group, int visits, std::vector<Pattern>& patterns) {
  patterns.clear();
  double p[kMost];
  for (int v = 1; v <= visits; ++v) {
    p[v - 1] = dropout.takesDraw(group, v) ? dropout.chance(group, v) : 0.0;
    if (std::isnan(p[v - 1])) return false;
  }
  if (dropout.monotone()) {
    // The first visit is always kept; a patient who leaves at visit k + 1
    // keeps visits 1 .. k.
    double stay = 1.0;
    for (int k = 1; k <= visits; ++k) {
      if (k > 1) stay *= 1.0 - p[k - 1];
      const double leaves = k < visits ? p[k] : 1.0;
      if (stay * leaves > 0) patterns.push_back({(1u << k) - 1u, stay * leaves});
    }
    return true;
  }
  for (unsigned s = 1; s < (1u << visits); ++s) {
    double chance = 1.0;
    for (int v = 1; v <= visits; ++v) chance *= (s >> (v - 1)) & 1u ? 1.0 - p[v - 1] : p[v - 1];
    if (chance > 0) patterns.push_back({s, chance});
  }
  return true;
}

// The patterns of the patients with the first visit and a later one, on
// the later visits (bit v - 2 for visit v).
std::vector<Pattern> laterVisits(std::span<const Pattern> patterns) {
  std::vector<Pattern> out;
  for (const Pattern& s : patterns)
    if ((s.visits & 1u) && (s.visits >> 1)) out.push_back({s.visits >> 1, s.chance});
  return out;
}

// What the design's dropout leaves of one patient of a group: the compared
// effect's variance (NaN: not told), the chance that the patient has a
// visit and the lines expected. n patients have n times the information.
struct GroupExpectation {
  double variance = std::nan(""), patients = 0, lines = 0;
};

GroupExpectation expectationOf(const MeanModel& means, const Small& sigma, std::span<const double> times,
                               std::span<const Pattern> patterns, int compared) {
  const int visits = static_cast<int>(times.size());
  const int p = means.effects(visits);
  Small x(visits, p);
  double row[kMost];
  for (int v = 1; v <= visits; ++v) {
    means.row(v, visits, times[v - 1], row);
    for (int j = 0; j < p; ++j) x(v - 1, j) = row[j];
  }
  GroupExpectation e;
  Small information = Small::Zero(p, p);
  for (const Pattern& s : patterns) {
    int seen[kMost], k = 0;
    for (int v = 0; v < visits; ++v)
      if ((s.visits >> v) & 1u) seen[k++] = v;
    Small xs(k, p), sigmas(k, k);
    for (int a = 0; a < k; ++a) {
      xs.row(a) = x.row(seen[a]);
      for (int b = 0; b < k; ++b) sigmas(a, b) = sigma(seen[a], seen[b]);
    }
    const Eigen::LLT<Small> llt(sigmas);
    if (llt.info() != Eigen::Success) return e;
    information.noalias() += s.chance * (xs.transpose() * llt.solve(xs));
    e.patients += s.chance;
    e.lines += s.chance * k;
  }
  // The compared effect is told when the information is not singular in
  // any direction, to the digits of a double.
  const Eigen::SelfAdjointEigenSolver<Small> eigen(information);
  if (eigen.info() != Eigen::Success) return e;
  const double largest = eigen.eigenvalues().maxCoeff(), smallest = eigen.eigenvalues().minCoeff();
  if (!(largest > 0) || !(smallest > 1e-12 * largest)) return e;
  SmallVector unit = SmallVector::Zero(p);
  unit(compared >= 0 ? compared : means.compared(visits)) = 1.0;
  e.variance = unit.dot(information.ldlt().solve(unit));
  return e;
}

// The trial by visits' covariance of a patient's values: the visits' SDs
// about the typed correlation.
Small covariance(const MarginalInputs& in, int visits) {
  const std::vector<double>& sd = in.sds.get();
  const std::vector<double>& r = in.correlation.get();
  Small sigma(visits, visits);
  for (int u = 0; u < visits; ++u)
    for (int v = 0; v < visits; ++v)
      sigma(u, v) = sd[static_cast<size_t>(u)] * sd[static_cast<size_t>(v)] * r[static_cast<size_t>(u * visits + v)];
  return sigma;
}

// Its monotone patterns: a patient who is gone by visit k + 1 keeps visits
// 1 .. k (the baseline always).
void patternsOf(const MarginalInputs& in, int group, int visits, std::vector<Pattern>& patterns) {
  patterns.clear();
  const std::vector<double>& gone = in.gone[static_cast<size_t>(group - 1)].get();
  for (int k = 1; k <= visits; ++k) {
    const double chance = (k < visits ? gone[static_cast<size_t>(k)] : 1.0) - gone[static_cast<size_t>(k - 1)];
    if (chance > 0) patterns.push_back({(1u << k) - 1u, chance});
  }
}

// The power of a comparison given the baseline, of variance v at equal
// mean baselines and df degrees of freedom (m - G - 1): the groups' mean
// baselines differ by chance, and its variance given them is
// v (1 + chi2_1 / chi2_nu), nu = m - G (the groups' differences of their
// mean baselines over the baselines' sum of squares within them, normal
// baselines alike in every group). The power is its t test's averaged over
// that ratio x: with x = tan^2 t, t in (0, pi / 2), x's density is
// proportional to cos^(nu - 1) t, smooth, and the midpoint rule in t sums it.
double adjustedTPower(double truth, double v, double df, double critical) {
  constexpr int kNodes = 64;
  constexpr double kQuarter = 1.57079632679489661923;
  const double nu = df + 1;
  double sum = 0, weights = 0;
  for (int i = 0; i < kNodes; ++i) {
    const double t = (i + 0.5) * kQuarter / kNodes;
    const double w = std::pow(std::cos(t), nu - 1), x = std::tan(t) * std::tan(t);
    sum += w * twoSidedTPowerBeyond(truth / std::sqrt(v * (1 + x)), df, critical);
    weights += w;
  }
  return sum / weights;
}

}  // namespace

// The design's information from its covariance and each group's patterns
// (patterns(g, out): false where they are not the draw's alone).
struct ClosedFormParts {
  template <class Patterns>
  // compared: the visit (0 = V0) whose effect a model with a mean per
  // visit compares; -1, its own.
  static std::optional<ClosedFormDesign> build(AnalysisModel model, int groups, int visits, const double* times,
                                               const Small& full, Patterns&& patternsOfGroup, std::vector<double> truth,
                                               int compared = -1);
};

template <class Patterns>
std::optional<ClosedFormDesign> ClosedFormParts::build(AnalysisModel model, int groups, int visits, const double* times,
                                                       const Small& full, Patterns&& patternsOfGroup,
                                                       std::vector<double> truth, int compared) {
  const AnalysisModelEntry& analysis = analysisModel(model);
  // An analysis given the baseline sees the later visits, with their
  // covariance given the first.
  const bool given = analysis.means.givenBaseline;
  const int seen = given ? visits - 1 : visits;
  if (!full.allFinite() || (given && !(full(0, 0) > 0))) return std::nullopt;
  const Small sigma = given ? givenFirst(full) : full;
  if (!sigma.allFinite()) return std::nullopt;
  ClosedFormDesign d;
  d.model_ = model;
  d.visits_ = seen;
  std::vector<Pattern> patterns, before;
  for (int g = 1; g <= groups; ++g) {
    if (!patternsOfGroup(g, patterns)) return std::nullopt;
    if (given) patterns = laterVisits(patterns);
    // Groups of the same rates have the same patterns: one sum for them.
    const bool same =
        g > 1 && patterns.size() == before.size() &&
        std::equal(patterns.begin(), patterns.end(), before.begin(),
                   [](const Pattern& a, const Pattern& b) { return a.visits == b.visits && a.chance == b.chance; });
    if (same) {
      d.groups_.push_back(d.groups_.back());
      continue;
    }
    const int effect = compared < 0 || analysis.means.lineInTime ? -1 : compared - (given ? 1 : 0);
    if (compared >= 0 && !analysis.means.lineInTime && (effect < 0 || effect >= seen)) return std::nullopt;
    const GroupExpectation e =
        expectationOf(analysis.means, sigma, std::span<const double>(times + (given ? 1 : 0), seen), patterns, effect);
    if (!(e.variance > 0) || !std::isfinite(e.variance)) return std::nullopt;
    d.groups_.push_back({e.variance, e.patients, e.lines});
    before.swap(patterns);
  }
  d.truth_ = std::move(truth);
  for (double t : d.truth_)
    if (!std::isfinite(t)) return std::nullopt;
  return d;
}

std::optional<ClosedFormDesign> ClosedFormDesign::of(const GeneralModelInputs& in, int groups, AnalysisModel model) {
  const AnalysisModelEntry& analysis = analysisModel(model);
  if (groups < 2 || groups > DropoutRule::kGroups) return std::nullopt;
  if (!analysis.estimand->seesShift && in.formula == Formula::NoMixedTerms) return std::nullopt;
  try {
    const int visits = in.visits.get();
    if (visits < 2 || visits > kMost) return std::nullopt;
    if (!in.dropout.read()) return std::nullopt;
    double times[kMost];
    for (int v = 1; v <= visits; ++v) times[v - 1] = in.times[v - 1].get();
    return ClosedFormParts::build(
        model, groups, visits, times, covariance(in, visits),
        [&](int g, std::vector<Pattern>& patterns) { return patternsOf(in.dropout, g, visits, patterns); },
        trueDifferences(in, model, groups));
  } catch (const RunError&) {
    return std::nullopt;
  }
}

// Whether the analysis's covariance structure holds the trial by visits'
// covariance of the visits it models (given the baseline for an analysis
// given it): then its fixed effects have the information of the true
// covariance, as the unstructured one's.
bool structureHolds(const MarginalInputs& in, const AnalysisModelEntry& analysis, CovarianceStructure structure) {
  using S = CovarianceStructure;
  if (!analysis.takesStructure || structure == S::Unstructured) return true;
  const std::vector<double>& sd = in.sds.get();
  const bool equalSds = std::all_of(sd.begin(), sd.end(), [&](double s) { return s == sd.front(); });
  const CorrelationStructure data = in.structure;
  // Given the baseline, compound symmetry stays compound symmetry (of equal
  // SDs); the other structures do not keep their form.
  if (analysis.means.givenBaseline) {
    const bool cs = data == CorrelationStructure::CompoundSymmetry && equalSds;
    return cs && (structure == S::CompoundSymmetry || structure == S::HeterogeneousCompoundSymmetry ||
                  structure == S::Toeplitz);
  }
  switch (structure) {
    case S::CompoundSymmetry:
      return data == CorrelationStructure::CompoundSymmetry && equalSds;
    case S::HeterogeneousCompoundSymmetry:
      return data == CorrelationStructure::CompoundSymmetry;
    case S::Ar1:
      return data == CorrelationStructure::Ar1 && equalSds;
    case S::HeterogeneousAr1:
      return data == CorrelationStructure::Ar1;
    case S::Toeplitz:
      return data != CorrelationStructure::Unstructured && equalSds;
    case S::Unstructured:
      return true;
  }
  return false;
}

std::optional<ClosedFormDesign> ClosedFormDesign::of(const MarginalInputs& in, int groups, AnalysisModel model,
                                                     int primaryVisit, CovarianceStructure structure) {
  if (groups < 2 || groups > kTreatmentRows) return std::nullopt;
  try {
    in.check();
    if (in.valueDependent()) return std::nullopt;
    if (!structureHolds(in, analysisModel(model), structure)) return std::nullopt;
    const int visits = in.visits.get();
    double times[kMost];
    for (int v = 0; v < visits; ++v) times[v] = in.times[static_cast<size_t>(v)].get();
    return ClosedFormParts::build(
        model, groups, visits, times, covariance(in, visits),
        [&](int g, std::vector<Pattern>& patterns) {
          patternsOf(in, g, visits, patterns);
          return true;
        },
        trueDifferences(in, model, groups, primaryVisit), primaryVisit);
  } catch (const RunError&) {
    return std::nullopt;
  }
}

std::optional<ClosedFormPower> ClosedFormDesign::power(std::span<const int> n, DfRule rule, double level) const {
  const int groups = static_cast<int>(groups_.size());
  if (static_cast<int>(n.size()) != groups) return std::nullopt;
  for (int size : n)
    if (size < 2) return std::nullopt;
  const MeanModel& means = analysisModel(model_).means;
  std::vector<double> variance;
  double patients = 0, lines = 0;
  for (int g = 1; g <= groups; ++g) {
    const Group& e = groups_[g - 1];
    variance.push_back(e.variance / n[g - 1]);
    patients += e.patients * n[g - 1];
    lines += e.lines * n[g - 1];
  }
  if (!means.covarianceTold(patients, groups, visits_)) return std::nullopt;
  // Less the baseline's slope for an analysis given it.
  const double df = patients - groups - (means.givenBaseline ? 1 : 0);
  const double ruleDf = rule == DfRule::Classical ? means.classicalDf(lines, patients, groups, visits_) : df;
  if (!(df > 0) || !(ruleDf > 0)) return std::nullopt;
  ClosedFormPower power;
  const double critical = studentTwoSidedQuantile(level, ruleDf);
  for (int g = 2; g <= groups; ++g) {
    const double v = variance[g - 1] + variance[0], truth = truth_[g - 2];
    power.comparisons.push_back(means.givenBaseline ? adjustedTPower(truth, v, df, critical)
                                                    : twoSidedTPowerBeyond(truth / std::sqrt(v), df, critical));
  }
  if (groups == 2) {
    power.global = power.comparisons[0];
    return power;
  }
  // The F test given the baseline: its variances' mean over the baselines
  // (none with a df of 1).
  if (means.givenBaseline) {
    if (!(df > 1)) return std::nullopt;
    for (double& v : variance) v *= df / (df - 1);
  }
  // The differences d_g = b_g - b_1 share group 1's estimate.
  const int k = groups - 1;
  Small v = Small::Constant(k, k, variance[0]);
  SmallVector d(k);
  for (int g = 2; g <= groups; ++g) {
    v(g - 2, g - 2) += variance[g - 1];
    d(g - 2) = truth_[g - 2];
  }
  const double lambda = d.dot(v.llt().solve(d));
  power.global = noncentralFUpper(snedecorUpperQuantile(level, k, ruleDf), k, df, lambda);
  return power;
}

std::optional<ClosedFormPower> closedFormPower(const GeneralModelInputs& in, std::span<const int> groupSizes,
                                               AnalysisModel model, DfRule rule, double level) {
  const auto design = ClosedFormDesign::of(in, static_cast<int>(groupSizes.size()), model);
  if (!design) return std::nullopt;
  return design->power(groupSizes, rule, level);
}

}  // namespace simensayo
