#pragma once
// Narrowing of numbers: to 16- and 32-bit integers with halves to the even
// neighbour, and to 32-bit floats. Each fails with Overflow out of range.

#include <cstdint>

#include "common/text.h"
#include "numerics/regional_settings.h"

namespace simensayo {

// The nearest whole number, an exact half going to the even neighbour.
double roundHalfEven(double x);

int16_t round16(double x);
int32_t round32(double x);
// Applied to a text: regional reading first.
int16_t round16(TextView text, const RegionalSettings& regional);
int32_t round32(TextView text, const RegionalSettings& regional);

// f32(x): the nearest 32-bit float; a finite x beyond its range, or a value
// that is no longer finite, fails with Overflow.
float narrow32(double x);

// A 64-bit result that left the finite range fails with Overflow.
double checkedDouble(double x);

}  // namespace simensayo
