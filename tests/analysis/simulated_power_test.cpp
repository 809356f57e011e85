// Fits of data simulated here, against what theory says of them: in a
// balanced complete design the slope difference's test has the power of the
// closed form, and with no effect it rejects at the level.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "analysis/analyses.h"
#include "analysis/distributions.h"
#include "support/seeded_normals.h"

namespace simensayo {
namespace {

using Normals = testing::SeededNormals;

struct Design {
  int perGroup;
  std::vector<double> times;
  double sdIntercept, sdSlope, sdError;
  double slopeDifference;
};

ReplicateData simulate(const Design& d, Normals& normal) {
  ReplicateData data;
  for (int g = 1; g <= 2; ++g)
    for (int i = 0; i < d.perGroup; ++i) {
      PatientSeries p{g, {}};
      const double a = 10.0 + d.sdIntercept * normal.next();
      const double b = 0.5 + (g == 2 ? d.slopeDifference : 0.0) + d.sdSlope * normal.next();
      for (double t : d.times) p.visits.push_back({t, a + b * t + d.sdError * normal.next()});
      data.push_back(std::move(p));
    }
  return data;
}

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

// The two-sided t quantile at the level, by bisection on the tail.
double tCritical(double level, double df) {
  double lo = 0, hi = 100;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (studentTwoSidedP(mid, df) > level ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

struct Outcome {
  double rejectionRate;
  int notConverged;
};

Outcome rejectionRate(const Design& d, int replicates, double level, uint64_t seed) {
  Normals normal(seed);
  int rejections = 0, notConverged = 0;
  for (int r = 0; r < replicates; ++r) {
    const AnalysisFit fit = analyseReplicate(simulate(d, normal), 2, AnalysisModel::RandomSlopes, DfRule::Classical);
    if (fit.status == FitStatus::NotConverged) {
      ++notConverged;
      continue;
    }
    if (fit.comparisons[0].p < level) ++rejections;
  }
  return {static_cast<double>(rejections) / (replicates - notConverged), notConverged};
}

// Each group's slope estimate has variance (sd_b1^2 + sd_e^2 / Sxx) / n; the
// power of the t test of their difference follows, with the t critical value
// at the fit's within-patient degrees of freedom.
TEST(SimulatedPower, BalancedDesignMatchesTheClosedForm) {
  const Design d{8, {0, 1, 2, 3, 4}, 1.0, 0.4, 1.0, 0.5};
  double mean = 0, sxx = 0;
  for (double t : d.times) mean += t / d.times.size();
  for (double t : d.times) sxx += (t - mean) * (t - mean);
  const double n = d.perGroup;
  const double se = std::sqrt(2.0 * (d.sdSlope * d.sdSlope + d.sdError * d.sdError / sxx) / n);
  const double df = 2 * n * d.times.size() - 2 * n - 2;
  const double level = 0.05;
  const double c = tCritical(level, df);
  const double ncp = d.slopeDifference / se;
  const double expected = normalCdf(ncp - c) + normalCdf(-ncp - c);

  const int replicates = 2000;
  const Outcome o = rejectionRate(d, replicates, level, 20261222);
  const double mcse = std::sqrt(expected * (1 - expected) / replicates);
  EXPECT_EQ(o.notConverged, 0);
  EXPECT_NEAR(o.rejectionRate, expected, 3 * mcse) << "closed form " << expected;
  EXPECT_GT(expected, 0.3);  // a design with power to show, not one at the level
}

TEST(SimulatedPower, NoEffectRejectsAtTheLevel) {
  const Design d{8, {0, 1, 3, 6}, 0.8, 0.3, 1.5, 0.0};
  const int replicates = 2000;
  const double level = 0.05;
  const Outcome o = rejectionRate(d, replicates, level, 7);
  EXPECT_EQ(o.notConverged, 0);
  EXPECT_NEAR(o.rejectionRate, level, 3 * std::sqrt(level * (1 - level) / replicates));
}

}  // namespace
}  // namespace simensayo
