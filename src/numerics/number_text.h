#pragma once
// Numbers written as text: regional number text (general number form) and
// pattern text ("#.000", "##.00"), both with the regional decimal separator.
// The char forms write ASCII plus the separator byte into a caller's buffer
// of at least kNumberTextMax bytes (kPatternTextMax for pattern text; the
// fast forms copy whole words past the end of the text) and are what the
// data files use line by line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/regional_settings.h"
#include "common/text.h"

namespace simensayo {

// Enough room for any general number text below, and for any pattern text
// with at most kPatternDecimalsMax decimals.
inline constexpr size_t kNumberTextMax = 40;
inline constexpr int kPatternDecimalsMax = 20;
inline constexpr size_t kPatternTextMax = 340;

// General number form: at most 7 significant digits for a 32-bit float and 15
// for a 64-bit one, no trailing zeros, no separator for whole values, a zero
// before the separator below one, exponent form ("1,234568E+07") from 1e7
// (32-bit) or 1e15 (64-bit) on and below 1e-4.
size_t formatSingle(char* out, float value, char decimal);
// The same text by way of std::to_chars: slower, and what formatSingle must
// always equal.
size_t formatSinglePlain(char* out, float value, char decimal);
size_t formatDouble(char* out, double value, char decimal);
size_t formatWhole(char* out, int64_t value);

// A number of the CSV files (results, summaries, curves): the fewest digits
// that read back to the same double, with a point, appended to out; nothing
// (an empty field) for a value that is not finite.
void appendCsvNumber(std::string& out, double value);

// Pattern text: the value rounded to the pattern's decimals. minWhole is the
// number of '0' before the pattern's point ("#.000" has none, so 0.5 gives
// ",500"); a value that rounds to zero carries no sign.
// REQUIRES: 0 <= decimals <= kPatternDecimalsMax, minWhole <= 8.
size_t formatPattern(char* out, double value, int minWhole, int decimals, char decimal);

// The eight decimal digits of n < 10^8, one per byte (values 0 to 9), the
// most significant in the lowest byte, as they lie in memory: both halves of
// four digits split into pairs, then into digits, in all lanes at once.
inline uint64_t eightDigitBytes(uint32_t n) {
  const uint64_t halves = (n / 10000) | (static_cast<uint64_t>(n % 10000) << 32);
  const uint64_t high = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;  // each half / 100
  const uint64_t pairs = ((halves - 100 * high) << 16) | high;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;  // each pair / 10
  return tens | ((pairs - 10 * tens) << 8);
}

Text regionalText(float value, const RegionalSettings& regional);
Text regionalText(double value, const RegionalSettings& regional);
Text regionalText(int64_t value);
// pattern: '#' and '0' digits, one '.' for the decimal separator.
Text patternText(double value, TextView pattern, const RegionalSettings& regional);

}  // namespace simensayo
