#pragma once
// Narrowing of numbers: to 16- and 32-bit integers with halves to the even
// neighbour, and to 32-bit floats. Each fails with Overflow out of range.

#include <cmath>
#include <cstdint>

#include "common/regional_settings.h"
#include "common/text.h"

namespace simensayo {

// The nearest whole number, an exact half going to the even neighbour.
double roundHalfEven(double x);

int16_t round16(double x);
int32_t round32(double x);
// Applied to a text: regional reading first.
int16_t round16(TextView text, const RegionalSettings& regional);
int32_t round32(TextView text, const RegionalSettings& regional);

[[noreturn]] void failNarrow32();
[[noreturn]] void failCheckedDouble();

// f32(x): the nearest 32-bit float; a finite x beyond its range, or a value
// that is no longer finite, fails with Overflow.
// From the largest float plus half a step on, a value rounds to infinity.
inline constexpr double kLargestFloatRounding = 3.4028235677973366e38;

inline float narrow32(double x) {
  if (!(std::fabs(x) < kLargestFloatRounding)) [[unlikely]]
    failNarrow32();
  return static_cast<float>(x);
}

// A 64-bit result that left the finite range fails with Overflow.
inline double checkedDouble(double x) {
  if (!std::isfinite(x)) [[unlikely]]
    failCheckedDouble();
  return x;
}

}  // namespace simensayo
