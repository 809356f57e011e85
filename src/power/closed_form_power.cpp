#include "power/closed_form_power.h"

#include <cmath>
#include <numeric>

#include "analysis/noncentral_t.h"
#include "common/run_error.h"

namespace simensayo {
namespace {

// A value's variance at visit v, and the slope's variance, as the model makes
// the values.
struct ModelVariance {
  double slope = 0;      // Var(b)
  double intercept = 0;  // Var(a)
  double covariance = 0; // Cov(a, b)
  double error = 0;      // the independent part of each value
};

ModelVariance modelVariance(const GeneralModelInputs& in) {
  ModelVariance m;
  switch (in.formula) {
    case Formula::MixedWithPatients: {
      const double sdA = in.effectSd[0].get(), sdB = in.effectSd[1].get(), sdE = in.errorSd.get();
      // The generator's unit effects have variance 1 and the matrix's
      // off-diagonal cell as their covariance; each is then scaled by its sd.
      m.intercept = sdA * sdA;
      m.slope = sdB * sdB;
      m.covariance = in.dispersion.get()(1, 2) * sdA * sdB;
      m.error = sdE * sdE;
      break;
    }
    case Formula::MixedGeneric: {
      const double s = in.replicateSd.get();
      m.error = s * s;
      break;
    }
    case Formula::NoMixedTerms: {
      const double s = in.replicateSd.get(), sdE = in.errorSd.get();
      m.error = s * s + sdE * sdE;
      break;
    }
  }
  return m;
}

std::vector<double> powerOf(const GeneralModelInputs& in, std::span<const int> n, AnalysisModel model, double level) {
  const int groups = static_cast<int>(n.size());
  const int visits = in.visits.get();
  const double patients = std::accumulate(n.begin(), n.end(), 0.0);
  const double lines = patients * visits;
  const ModelVariance m = modelVariance(in);
  double variance = 0, df = 0;
  if (model == AnalysisModel::RandomSlopes) {
    double mean = 0;
    for (int v = 1; v <= visits; ++v) mean += in.times[v - 1].get();
    mean /= visits;
    double sxx = 0;
    for (int v = 1; v <= visits; ++v) sxx += (in.times[v - 1].get() - mean) * (in.times[v - 1].get() - mean);
    if (!(sxx > 0)) return {};
    variance = m.slope + m.error / sxx;
    df = lines - patients - groups;
  } else {
    if (patients - groups < visits) return {};
    const double t = in.times[visits - 1].get();
    variance = m.intercept + 2 * t * m.covariance + t * t * m.slope + m.error;
    if (in.formula == Formula::NoMixedTerms) variance += 1.0 - in.correlations[visits - 1].get();
    df = lines - static_cast<double>(groups) * visits;
  }
  if (!(df > 0) || !(variance > 0) || !std::isfinite(variance)) return {};
  std::vector<double> power;
  for (int g = 2; g <= groups; ++g) {
    const double truth =
        model == AnalysisModel::RandomSlopes ? in.trueSlopeDifference(g) : in.trueMeanDifference(g, visits);
    const double se = std::sqrt(variance * (1.0 / n[g - 1] + 1.0 / n[0]));
    power.push_back(twoSidedTPower(truth / se, df, level));
  }
  return power;
}

}  // namespace

std::optional<std::vector<double>> closedFormPower(const GeneralModelInputs& in, std::span<const int> groupSizes,
                                                   AnalysisModel model, DfRule rule, double level) {
  if (rule != DfRule::Classical || groupSizes.size() < 2) return std::nullopt;
  if (model == AnalysisModel::RandomSlopes && in.formula == Formula::NoMixedTerms) return std::nullopt;
  for (int n : groupSizes)
    if (n < 2) return std::nullopt;
  try {
    if (!in.dropout.read() || in.dropout.takesDraw()) return std::nullopt;
    const int visits = in.visits.get();
    if (visits < 2 || visits > kVisitRows) return std::nullopt;
    std::vector<double> power = powerOf(in, groupSizes, model, level);
    if (power.empty()) return std::nullopt;
    return power;
  } catch (const RunError&) {
    return std::nullopt;
  }
}

}  // namespace simensayo
