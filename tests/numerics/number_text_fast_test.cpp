// The data files' number texts are written by hand; they must equal, byte
// for byte, the std::to_chars-based forms they replace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/number_text.h"

namespace simensayo {
namespace {

std::string fast(float v, char decimal) {
  char out[kNumberTextMax];
  return std::string(out, formatSingle(out, v, decimal));
}
std::string plain(float v, char decimal) {
  char out[kNumberTextMax];
  return std::string(out, formatSinglePlain(out, v, decimal));
}

// Compares a value and its negation under both separators; returns the
// number of mismatches and reports the first few.
int compareSingle(float v) {
  int bad = 0;
  for (float x : {v, -v})
    for (char d : {',', '.'})
      if (fast(x, d) != plain(x, d)) {
        if (++bad <= 3) ADD_FAILURE() << "value " << std::hexfloat << x << ": " << fast(x, d) << " vs " << plain(x, d);
      }
  return bad;
}

float stepped(float v, int ulps) {
  while (ulps > 0) v = std::nextafter(v, std::numeric_limits<float>::infinity()), --ulps;
  while (ulps < 0) v = std::nextafter(v, 0.0f), ++ulps;
  return v;
}

TEST(FastSingleText, EqualsPlainAroundEveryPowerOfTen) {
  int bad = 0;
  for (int k = -45; k <= 38; ++k) {
    const float p = static_cast<float>(std::pow(10.0, k));
    for (int u = -6; u <= 6; ++u) bad += compareSingle(stepped(p, u));
    // Just below and at the carry to the next power: 9.9999995 x 10^k.
    const float c = static_cast<float>(9.9999995 * std::pow(10.0, k));
    for (int u = -3; u <= 3; ++u) bad += compareSingle(stepped(c, u));
  }
  EXPECT_EQ(bad, 0);
}

TEST(FastSingleText, EqualsPlainForSpecialAndExtremeValues) {
  int bad = 0;
  for (float v : {0.0f, -0.0f, 1.0f, 0.5f, 1e-4f, 1e7f, 9999999.0f, 9999999.5f, std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::infinity()})
    bad += compareSingle(v);
  EXPECT_EQ(bad, 0);
}

TEST(FastSingleText, EqualsPlainForRandomFloats) {
  std::mt19937 gen(20261222);
  std::uniform_int_distribution<uint32_t> bits;
  std::normal_distribution<float> data(8.34f, 20.0f);
  int bad = 0;
  for (int i = 0; i < 300000; ++i) {
    uint32_t b = bits(gen);
    float v;
    std::memcpy(&v, &b, sizeof v);
    if (std::isfinite(v)) bad += compareSingle(v);
    bad += compareSingle(data(gen));  // values like those of the data files
  }
  EXPECT_EQ(bad, 0);
}

// Floats that lie exactly halfway between two seven-digit texts: integers
// of eight digits ending in 5, and such digits over small powers of two.
TEST(FastSingleText, EqualsPlainForExactHalves) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> eight(1000000, 1677721);
  int bad = 0, halves = 0;
  for (int i = 0; i < 20000; ++i) {
    const double d = eight(gen) * 10.0 + 5.0;
    for (int j = 0; j <= 6; ++j) {
      const double x = std::ldexp(d, -j);
      const float v = static_cast<float>(x);
      if (static_cast<double>(v) != x) continue;
      ++halves;
      bad += compareSingle(v);
      bad += compareSingle(v * 1e-30f);  // no longer exact: near a half only
    }
  }
  EXPECT_GT(halves, 20000);
  EXPECT_EQ(bad, 0);
}

// Every seven-digit number (the digits of every value text), and a stride
// through the rest of the range.
TEST(EightDigitBytes, HoldEveryDigitInOrder) {
  int bad = 0;
  auto check = [&](uint32_t n) {
    const uint64_t bytes = eightDigitBytes(n);
    uint32_t back = 0;
    for (int i = 0; i < 8; ++i) {
      const unsigned digit = (bytes >> (8 * i)) & 0xFF;
      if (digit > 9) ++bad;
      back = back * 10 + digit;
    }
    if (back != n && ++bad <= 3) ADD_FAILURE() << n << " gives " << back;
  };
  for (uint32_t n = 1000000; n < 10000000; ++n) check(n);
  for (uint32_t n = 0; n < 100000000; n += 997) check(n);
  check(99999999);
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace simensayo
