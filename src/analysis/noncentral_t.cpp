#include "analysis/noncentral_t.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/distributions.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Phi(x) without cancellation in either tail.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

}  // namespace

double studentTwoSidedQuantile(double p, double df) {
  if (!(p > 0.0 && p <= 1.0) || !(df > 0.0)) return kNaN;
  if (p == 1.0) return 0.0;
  // The two-sided p falls as c grows: bisect on an interval that holds c.
  double low = 0.0, high = 1.0;
  while (studentTwoSidedP(high, df) > p) {
    low = high;
    high *= 2.0;
    if (high > 1e300) return std::numeric_limits<double>::infinity();
  }
  for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
    const double mid = 0.5 * (low + high);
    (studentTwoSidedP(mid, df) > p ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

double twoSidedTPower(double ncp, double df, double level) {
  if (!(df > 0.0) || !(level > 0.0 && level < 1.0) || std::isnan(ncp)) return kNaN;
  return twoSidedTPowerBeyond(ncp, df, studentTwoSidedQuantile(level, df));
}

double twoSidedTPowerBeyond(double ncp, double df, double c) {
  if (!(df > 0.0) || std::isnan(ncp) || std::isnan(c)) return kNaN;
  // Given V = df e^u, T' rejects with probability
  // Phi(ncp - c s) + Phi(-ncp - c s), s = sqrt(V / df) = e^(u / 2). The
  // density of u is proportional to exp(df u / 2 - df e^u / 2) (up to a
  // constant): unimodal at u = 0, of width about sqrt(2 / df), with a left
  // tail that falls as slowly as exp(df u / 2). It is integrated over where
  // its logarithm is within 60 of the mode's, by Simpson's rule, and
  // normalised by its own integral.
  const double half = 0.5 * df;
  auto logDensity = [&](double u) { return half * (u - std::exp(u)) + half; };  // 0 at the mode
  const double step = std::sqrt(2.0 / df);
  double low = 0.0, high = 0.0;
  while (logDensity(low) > -60.0) low -= step;
  while (logDensity(high) > -60.0) high += step;
  constexpr int kIntervals = 4096;  // even
  const double h = (high - low) / kIntervals;
  double mass = 0.0, power = 0.0;
  for (int i = 0; i <= kIntervals; ++i) {
    const double u = low + i * h;
    const double weight = (i == 0 || i == kIntervals) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    const double f = weight * std::exp(logDensity(u));
    const double s = std::exp(0.5 * u);
    mass += f;
    power += f * (normalCdf(ncp - c * s) + normalCdf(-ncp - c * s));
  }
  return power / mass;
}

double snedecorUpperQuantile(double p, double d1, double d2) {
  if (!(p > 0.0 && p <= 1.0) || !(d1 > 0.0) || !(d2 > 0.0)) return kNaN;
  if (p == 1.0) return 0.0;
  double low = 0.0, high = 1.0;
  while (snedecorUpperP(high, d1, d2) > p) {
    low = high;
    high *= 2.0;
    if (high > 1e300) return std::numeric_limits<double>::infinity();
  }
  for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
    const double mid = 0.5 * (low + high);
    (snedecorUpperP(mid, d1, d2) > p ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

double noncentralFUpper(double f, double d1, double d2, double lambda) {
  if (std::isnan(f) || !(d1 > 0.0) || !(d2 > 0.0) || !(lambda >= 0.0) || std::isinf(lambda)) return kNaN;
  if (f <= 0.0) return 1.0;
  if (std::isinf(f)) return 0.0;
  // X is a Poisson(lambda / 2) mixture of central chi-squares with d1 + 2j
  // degrees of freedom, so P(F' >= f) is the mixture of
  // P(Beta(d2 / 2, d1 / 2 + j) <= d2 / (d2 + d1 f)). The terms are summed
  // outwards from the Poisson mode until their weights are negligible.
  const double x = d2 / (d2 + d1 * f), y = d1 * f / (d2 + d1 * f);
  const double mean = 0.5 * lambda;
  auto weight = [&](double j) {
    return mean == 0.0 ? (j == 0.0 ? 1.0 : 0.0) : std::exp(j * std::log(mean) - mean - std::lgamma(j + 1.0));
  };
  auto term = [&](double j) { return regularizedBeta(x, y, d2 / 2.0, d1 / 2.0 + j); };
  const double mode = std::floor(mean);
  // The terms grow with j. Where even the term ten Poisson sds below the
  // mode is 1, so is the power (the weight below it is under 1e-20): a large
  // lambda needs no sum of millions of terms.
  const double low = std::max(0.0, std::floor(mean - 10.0 * std::sqrt(mean + 1.0)));
  if (low > 0.0 && term(low) >= 1.0 - 1e-15) return 1.0;
  double total = 0.0;
  for (double j = mode;; ++j) {
    const double w = weight(j);
    total += w * term(j);
    if (w < 1e-17 && j > mean) break;
  }
  for (double j = mode - 1; j >= 0; --j) {
    const double w = weight(j);
    total += w * term(j);
    if (w < 1e-17) break;
  }
  return std::clamp(total, 0.0, 1.0);
}

}  // namespace simensayo
