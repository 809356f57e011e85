#include "numerics/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace simensayo {
namespace {

// digits: the significant digits (no trailing zeros), exp10: the decimal
// exponent of the first one.
size_t writeGeneral(char* out, bool negative, const char* digits, int count, int exp10,
                    int precision, char decimal) {
  char* p = out;
  if (negative) *p++ = '-';
  if (exp10 >= precision || exp10 < -4) {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = decimal;
      std::memcpy(p, digits + 1, count - 1);
      p += count - 1;
    }
    *p++ = 'E';
    *p++ = exp10 < 0 ? '-' : '+';
    int e = exp10 < 0 ? -exp10 : exp10;
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + (e / 10) % 10);
    *p++ = static_cast<char>('0' + e % 10);
  } else if (exp10 >= 0) {
    int whole = exp10 + 1;
    for (int i = 0; i < whole; ++i) *p++ = i < count ? digits[i] : '0';
    if (count > whole) {
      *p++ = decimal;
      std::memcpy(p, digits + whole, count - whole);
      p += count - whole;
    }
  } else {
    *p++ = '0';
    *p++ = decimal;
    for (int i = 0; i < -exp10 - 1; ++i) *p++ = '0';
    std::memcpy(p, digits, count);
    p += count;
  }
  return static_cast<size_t>(p - out);
}

size_t formatSignificant(char* out, double value, int precision, char decimal) {
  if (value == 0 || !std::isfinite(value)) {
    out[0] = '0';
    return 1;
  }
  char buf[48];
  // d.ddddddde+XX, correctly rounded to the precision.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                           precision - 1);
  char* end = res.ptr;
  char* b = buf;
  bool negative = *b == '-';
  if (negative) ++b;
  char digits[24];
  int count = 0;
  char* e = b;
  while (e < end && *e != 'e') {
    if (*e != '.') digits[count++] = *e;
    ++e;
  }
  int exp10 = 0;
  std::from_chars(e + 1 + (e[1] == '+'), end, exp10);
  while (count > 1 && digits[count - 1] == '0') --count;
  return writeGeneral(out, negative, digits, count, exp10, precision, decimal);
}

}  // namespace

size_t formatSingle(char* out, float value, char decimal) {
  return formatSignificant(out, static_cast<double>(value), 7, decimal);
}

size_t formatDouble(char* out, double value, char decimal) {
  return formatSignificant(out, value, 15, decimal);
}

size_t formatWhole(char* out, int64_t value) {
  auto res = std::to_chars(out, out + kNumberTextMax, value);
  return static_cast<size_t>(res.ptr - out);
}

size_t formatPattern(char* out, double value, int minWhole, int decimals, char decimal) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // Not finite ("inf", "nan": no digits to place) is written as the general
  // form writes it.
  if (res.ec != std::errc() || !std::isfinite(value)) {
    out[0] = '0';
    return 1;
  }
  char* b = buf;
  char* end = res.ptr;
  bool negative = *b == '-';
  if (negative) ++b;
  char* point = static_cast<char*>(std::memchr(b, '.', static_cast<size_t>(end - b)));
  char* wholeEnd = point ? point : end;
  bool allZero = true;
  for (char* c = b; c < end; ++c)
    if (*c >= '1' && *c <= '9') allZero = false;
  // Whole digits without leading zeros, then padded to the pattern's minimum.
  char* firstWhole = b;
  while (firstWhole < wholeEnd && *firstWhole == '0') ++firstWhole;
  int wholeCount = static_cast<int>(wholeEnd - firstWhole);
  char* p = out;
  if (negative && !allZero) *p++ = '-';
  for (int i = wholeCount; i < minWhole; ++i) *p++ = '0';
  std::memcpy(p, firstWhole, wholeCount);
  p += wholeCount;
  if (decimals > 0) {
    *p++ = decimal;
    std::memcpy(p, point + 1, decimals);
    p += decimals;
  }
  return static_cast<size_t>(p - out);
}

namespace {
Text widen(const char* s, size_t n, const RegionalSettings& regional) {
  Text t(n, u'\0');
  for (size_t i = 0; i < n; ++i) t[i] = s[i] == '\x01' ? regional.decimal : static_cast<char16_t>(s[i]);
  return t;
}
}  // namespace

// The u16 forms write a placeholder byte for the separator and widen it, so
// any separator character survives.
Text regionalText(float value, const RegionalSettings& regional) {
  char buf[kNumberTextMax];
  return widen(buf, formatSingle(buf, value, '\x01'), regional);
}

Text regionalText(double value, const RegionalSettings& regional) {
  char buf[kNumberTextMax];
  return widen(buf, formatDouble(buf, value, '\x01'), regional);
}

Text regionalText(int64_t value) {
  char buf[kNumberTextMax];
  size_t n = formatWhole(buf, value);
  return Text(buf, buf + n);
}

Text patternText(double value, TextView pattern, const RegionalSettings& regional) {
  size_t point = pattern.find(u'.');
  int minWhole = 0, decimals = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'0' && (point == TextView::npos || i < point)) ++minWhole;
    if (point != TextView::npos && i > point && (pattern[i] == u'0' || pattern[i] == u'#'))
      ++decimals;
  }
  if (decimals > kPatternDecimalsMax) decimals = kPatternDecimalsMax;
  if (minWhole > 8) minWhole = 8;
  char buf[kPatternTextMax];
  size_t n = formatPattern(buf, value, minWhole, decimals, '\x01');
  return widen(buf, n, regional);
}

}  // namespace simensayo
