#pragma once
// The sine and the logarithm of the normal draw by polynomials of our own,
// within a few units in the last place of the library's functions and
// without their calls. What they give is used only where it cannot change
// a 32-bit result (see certainFloat); everywhere else the library decides.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace simensayo::approx {

// log(u) for 0 < u < 1 (normal doubles): u = 2^e m with m near 1, and
// log m = 2 atanh(s), s = (m - 1) / (m + 1), by its series (|s| <= 0.172).
inline double logUnit(double u) {
  // Bit operations and signed 64-bit compares only, and no conversions
  // between integers and doubles: what vectors of any width have.
  constexpr int64_t kMantissa = (int64_t{1} << 52) - 1;
  const int64_t bits = std::bit_cast<int64_t>(u);
  const int64_t mantissa = bits & kMantissa;
  const int64_t high = -static_cast<int64_t>(mantissa > 0x6A09E667F3BCCLL);  // above sqrt(2): m / 2
  const double m = std::bit_cast<double>(mantissa | (int64_t{1023} << 52)) *
                   std::bit_cast<double>((int64_t{1023} << 52) - (high & (int64_t{1} << 52)));
  // The biased exponent (plus one when m was halved) as a double: 2^52 + it, less 2^52.
  const double e = std::bit_cast<double>(((bits >> 52) - high) | 0x4330000000000000LL) - (0x1p52 + 1023);
  const double f = m - 1.0;  // exact
  const double s = f / (2.0 + f);
  const double t = s * s;
  const double t2 = t * t;
  const double t4 = t2 * t2;
  // 1/3 + t/5 + ... + t^11/25, by pairs (Estrin) to keep the chain short.
  const double p0 = 1.0 / 3 + t * (1.0 / 5);
  const double p1 = 1.0 / 7 + t * (1.0 / 9);
  const double p2 = 1.0 / 11 + t * (1.0 / 13);
  const double p3 = 1.0 / 15 + t * (1.0 / 17);
  const double p4 = 1.0 / 19 + t * (1.0 / 21);
  const double p5 = 1.0 / 23 + t * (1.0 / 25);
  const double q = (p0 + t2 * p1) + t4 * ((p2 + t2 * p3) + t4 * (p4 + t2 * p5));
  const double logm = 2.0 * s + 2.0 * s * (t * q);
  constexpr double kLn2High = 0x1.62e42fefa38p-1;  // 43 bits: e * kLn2High is exact
  constexpr double kLn2Low = 0x1.ef35793c7673p-45;
  return e * kLn2High + (e * kLn2Low + logm);
}

// sin(x) for 0 <= x < 7: x less the nearest multiple k of pi/2 (pi/2 in three
// parts, so the rest is exact to far below its last place even next to a
// zero of the sine), then the sine or cosine series of the rest.
inline double sinSmall(double x) {
  constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
  constexpr double kPiHalf1 = 0x1.921fb54442d18p+0;  // 50 bits: k * kPiHalf1 is exact
  constexpr double kPiHalf2 = 0x1.1a62633145c07p-54;
  constexpr double kPiHalf3 = -0x1.f1976b7ed8fbcp-110;
  // The nearest whole k by the 2^52 + 2^51 trick: its low bits hold k.
  constexpr double kRound = 0x1.8p52;
  const double shifted = x * kTwoOverPi + kRound;
  const double kd = shifted - kRound;
  const int64_t k = std::bit_cast<int64_t>(shifted);
  const double r = ((x - kd * kPiHalf1) - kd * kPiHalf2) - kd * kPiHalf3;  // |r| <= pi/4
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  // sin r = r + r^3 (-1/3! + r^2/5! - ... + r^16/19!)
  const double s0 = -1.0 / 6 + r2 * (1.0 / 120);
  const double s1 = -1.0 / 5040 + r2 * (1.0 / 362880);
  const double s2 = -1.0 / 39916800 + r2 * (1.0 / 6227020800);
  const double s3 = -1.0 / 1307674368000 + r2 * (1.0 / 355687428096000);
  const double s4 = -1.0 / 121645100408832000;
  const double sinR = r + r * r2 * ((s0 + r4 * s1) + r8 * ((s2 + r4 * s3) + r8 * s4));
  // cos r = 1 - r^2/2 + r^4 (1/4! - r^2/6! + ... + r^16/20!)
  const double c0 = 1.0 / 24 - r2 * (1.0 / 720);
  const double c1 = 1.0 / 40320 - r2 * (1.0 / 3628800);
  const double c2 = 1.0 / 479001600 - r2 * (1.0 / 87178291200);
  const double c3 = 1.0 / 20922789888000 - r2 * (1.0 / 6402373705728000);
  const double c4 = 1.0 / 2432902008176640000;
  const double cosR = (1.0 - 0.5 * r2) + r4 * ((c0 + r4 * c1) + r8 * ((c2 + r4 * c3) + r8 * c4));
  // k odd: the cosine; k & 2: the sign turns. By masks, not branches.
  const int64_t odd = -(k & 1);
  const int64_t v = (std::bit_cast<int64_t>(cosR) & odd) | (std::bit_cast<int64_t>(sinR) & ~odd);
  return std::bit_cast<double>(v ^ ((k & 2) << 62));
}

// The standard normal value of the draw (u1, u2) as the Box-Muller sine form
// makes it, u2 > 0.
inline double standardNormal(double u1, double u2) {
  return sinSmall(6.2831853071796 * u1) * std::sqrt(-2.0 * logUnit(u2));
}

// standardNormal of u1[i], u2[i] into z[i] for i < n, over whole vectors
// where the processor has them.
void standardNormals(const double* u1, const double* u2, double* z, size_t n);

// Relative distance, far above the one between these functions and the
// library's (a few units in the last place, 2^-52 each), within which a
// result counts as uncertain.
inline constexpr double kSlack = 1e-13;

// The 32-bit float that every value within slack of v rounds to, when there
// is one (so the value known only to within slack narrows to it); false
// when the interval straddles a rounding boundary or v is out of range.
inline bool certainFloat(double v, double slack, float& out) {
  if (!(std::fabs(v) < 1e38)) return false;
  const float low = static_cast<float>(v - slack);
  const float high = static_cast<float>(v + slack);
  if (std::bit_cast<uint32_t>(low) != std::bit_cast<uint32_t>(high)) return false;
  out = low;
  return true;
}

}  // namespace simensayo::approx
