#include "analysis/noncentral_t.h"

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
  const double c = studentTwoSidedQuantile(level, df);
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

}  // namespace simensayo
