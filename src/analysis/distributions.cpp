#include "analysis/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLnSqrt2Pi = 0.918938533204672741780329736406;

// log Gamma(x) - ((x - 1/2) log x - x + log sqrt(2 pi)) for x >= 10: the
// Stirling series, whose ninth term is below 1e-17 there.
double stirlingCorrection(double x) {
  static constexpr double kCoefficients[] = {1.0 / 12.0,   -1.0 / 360.0,      1.0 / 1260.0, -1.0 / 1680.0,
                                             1.0 / 1188.0, -691.0 / 360360.0, 1.0 / 156.0,  -3617.0 / 122400.0};
  const double x2 = 1.0 / (x * x);
  double sum = 0.0;
  for (int k = 7; k >= 0; --k) sum = sum * x2 + kCoefficients[k];
  return sum / x;
}

// log B(a, b). The large-argument forms keep the digits that lgamma's
// differences would cancel; tgamma, not lgamma, for small arguments, since
// lgamma writes a global sign and fits run on many threads.
double logBeta(double a, double b) {
  const double p = std::min(a, b);
  const double q = std::max(a, b);
  if (p >= 10.0) {
    const double corr = stirlingCorrection(p) + stirlingCorrection(q) - stirlingCorrection(p + q);
    return -0.5 * std::log(q) + kLnSqrt2Pi + corr + (p - 0.5) * std::log(p / (p + q)) + q * std::log1p(-p / (p + q));
  }
  if (q >= 10.0) {
    const double corr = stirlingCorrection(q) - stirlingCorrection(p + q);
    return std::log(std::tgamma(p)) + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-p / (p + q));
  }
  return std::log(std::tgamma(p) * (std::tgamma(q) / std::tgamma(p + q)));
}

// The continued fraction of I_x(a, b) (modified Lentz), for x below the mean
// (a + 1) / (a + b + 2), where it converges fast.
double betaFraction(double x, double a, double b) {
  constexpr double kTiny = 1e-300;
  constexpr double kEps = 1e-16;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 100000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEps) break;
  }
  return h;
}

// x^a y^b / (a B(a, b)) times the fraction: I_x(a, b) when x is below the mean.
double lowerSeries(double x, double y, double a, double b) {
  // Each logarithm from the smaller of x and y, which carries all its digits.
  const double logX = x < 0.5 ? std::log(x) : std::log1p(-y);
  const double logY = y < 0.5 ? std::log(y) : std::log1p(-x);
  const double front = std::exp(a * logX + b * logY - logBeta(a, b)) / a;
  return front * betaFraction(x, a, b);
}

bool belowMean(double x, double a, double b) { return x < (a + 1.0) / (a + b + 2.0); }

}  // namespace

double regularizedBeta(double x, double y, double a, double b) {
  if (std::isnan(x) || std::isnan(y) || !(a > 0.0) || !(b > 0.0)) return kNaN;
  if (x <= 0.0) return 0.0;
  if (y <= 0.0) return 1.0;
  if (belowMean(x, a, b)) return lowerSeries(x, y, a, b);
  return 1.0 - lowerSeries(y, x, b, a);
}

double regularizedBetaComplement(double x, double y, double a, double b) {
  if (std::isnan(x) || std::isnan(y) || !(a > 0.0) || !(b > 0.0)) return kNaN;
  if (x <= 0.0) return 1.0;
  if (y <= 0.0) return 0.0;
  if (belowMean(x, a, b)) return 1.0 - lowerSeries(x, y, a, b);
  return lowerSeries(y, x, b, a);
}

double studentTwoSidedP(double t, double df) {
  if (std::isnan(t) || !(df > 0.0)) return kNaN;
  if (std::isinf(t)) return 0.0;
  const double t2 = t * t;
  const double x = df / (df + t2);
  const double y = t2 / (df + t2);
  return regularizedBeta(x, y, df / 2.0, 0.5);
}

double snedecorUpperP(double f, double d1, double d2) {
  if (std::isnan(f) || !(d1 > 0.0) || !(d2 > 0.0)) return kNaN;
  if (f <= 0.0) return 1.0;
  if (std::isinf(f)) return 0.0;
  const double x = d2 / (d2 + d1 * f);
  const double y = d1 * f / (d2 + d1 * f);
  return regularizedBeta(x, y, d2 / 2.0, d1 / 2.0);
}

}  // namespace simensayo
