#include "power/closed_form_power.h"

#include <cmath>
#include <numeric>

#include "analysis/noncentral_t.h"
#include "common/run_error.h"
#include "power/study_analysis.h"

namespace simensayo {
namespace {

// The slope's variance and the error's, as the slopes model sees the values
// of formulas 1 and 2.
struct SlopeVariances {
  double slope = 0, error = 0;
};

SlopeVariances slopeVariances(const GeneralModelInputs& in) {
  if (in.formula == Formula::MixedGeneric) {
    const double s = in.replicateSd.get();
    return {0.0, s * s};
  }
  const double sdB = in.effectSd[1].get(), sdE = in.errorSd.get();
  return {sdB * sdB, sdE * sdE};
}

// Every line of the groups and visits observed.
bool complete(const GeneralModelInputs& in, int groups, int visits) {
  if (!in.dropout.read()) return false;
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= visits; ++v)
      if (in.dropout.takesDraw(g, v)) return false;
  return true;
}

std::vector<double> powerOf(const GeneralModelInputs& in, std::span<const int> n, AnalysisModel model, double level) {
  const int groups = static_cast<int>(n.size());
  const int visits = in.visits.get();
  const double patients = std::accumulate(n.begin(), n.end(), 0.0);
  const double lines = patients * visits;
  double variance = 0, df = 0;
  if (model == AnalysisModel::RandomSlopes) {
    double mean = 0;
    for (int v = 1; v <= visits; ++v) mean += in.times[v - 1].get();
    mean /= visits;
    double sxx = 0;
    for (int v = 1; v <= visits; ++v) sxx += (in.times[v - 1].get() - mean) * (in.times[v - 1].get() - mean);
    if (!(sxx > 0)) return {};
    const SlopeVariances m = slopeVariances(in);
    variance = m.slope + m.error / sxx;
    df = lines - patients - groups;
  } else {
    if (patients - groups < visits) return {};
    const double sd = in.modelSd(1, visits);
    variance = sd * sd;
    df = lines - static_cast<double>(groups) * visits;
  }
  if (!(df > 0) || !(variance > 0) || !std::isfinite(variance)) return {};
  const std::vector<double> truths = trueDifferences(in, model, groups);
  std::vector<double> power;
  for (int g = 2; g <= groups; ++g) {
    const double truth = truths[g - 2];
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
    const int visits = in.visits.get();
    if (visits < 2 || visits > kVisitRows) return std::nullopt;
    if (!complete(in, static_cast<int>(groupSizes.size()), visits)) return std::nullopt;
    std::vector<double> power = powerOf(in, groupSizes, model, level);
    if (power.empty()) return std::nullopt;
    return power;
  } catch (const RunError&) {
    return std::nullopt;
  }
}

}  // namespace simensayo
