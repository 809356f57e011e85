#include "numerics/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace simensayo {
namespace {

// digits: the significant digits (no trailing zeros), exp10: the decimal
// exponent of the first one.
size_t writeGeneral(char* out, bool negative, const char* digits, int count, int exp10, int precision, char decimal) {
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
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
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

// 10^k for k from -45 to 51, each the nearest double: enough to scale any
// 32-bit float to seven whole digits, and to bound its decimal exponent.
constexpr int kPow10Min = -45;
constexpr double kPow10[] = {1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33,
                             1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20,
                             1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,
                             1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,
                             1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,
                             1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,
                             1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,
                             1e46,  1e47,  1e48,  1e49,  1e50,  1e51};

constexpr uint64_t kPow10Whole[] = {1,       10,       100,       1000,       10000,      100000,
                                    1000000, 10000000, 100000000, 1000000000, 10000000000};

// Per binary exponent of a 32-bit float (as a double, -149 to 127): the
// decimal exponent of that power of two, and the power of ten (as the
// nearest double) from which values have the next one.
struct ExponentStep {
  double next;
  int below;
};
constexpr uint64_t kFirstSingleExponent = 1023 - 149;
constexpr int kSingleExponents = 149 + 127 + 1;

constexpr auto kExponentSteps = [] {
  std::array<ExponentStep, kSingleExponents> steps{};
  for (int i = 0; i < kSingleExponents; ++i) {
    const int exp2 = i - 149;
    // floor(exp2 * log10(2)), exact over this range
    const int below = (exp2 * 78913) >> 18;
    steps[i] = {kPow10[below + 1 - kPow10Min], below};
  }
  return steps;
}();

// The product of a float and a table power carries a relative error below
// 4e-16 (two roundings of 2^-53 each), far less than this distance from a
// half at seven or fewer digits below 2^40: outside it the nearest integer
// is certain; inside it the exact path decides.
constexpr double kHalfMargin = 1e-6;

static_assert(std::endian::native == std::endian::little,
              "the number texts are put together in 64-bit words, first byte lowest");

}  // namespace

namespace {

inline uint64_t lowBytes(uint64_t word, int bytes) {
  return bytes >= 8 ? word : word & ((uint64_t{1} << (8 * bytes)) - 1);
}

}  // namespace

size_t formatSinglePlain(char* out, float value, char decimal) {
  return formatSignificant(out, static_cast<double>(value), 7, decimal);
}

// Seven significant digits by one multiplication with a power of ten: the
// binary exponent gives the decimal one to within one, the scaled value
// shows which, and its nearest integer holds the digits. Values within the
// margin of a half go the exact way, so every text equals formatSinglePlain.
size_t formatSingle(char* out, float value, char decimal) {
  const double v = static_cast<double>(value);
  if (v == 0 || !std::isfinite(v)) {
    out[0] = '0';
    return 1;
  }
  const bool negative = v < 0;
  const double a = std::fabs(v);  // not a branch: the signs of a file's values fall at random
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  // The decimal exponent: that of the binary power below the value, or one
  // more from the next power of ten on.
  const ExponentStep& step = kExponentSteps[(bits >> 52) - kFirstSingleExponent];
  int exp10 = step.below + (a >= step.next);
  uint32_t digits;
  if (exp10 >= -4 && exp10 <= 6) [[likely]] {
    // The texts without an exponent, exactly: a = m 2^-s with m the float's
    // 24 bits (0 <= s <= 37 here), so m 10^(6 - exp10), below 2^58, shifted
    // right by s and rounded half to even is the seven digits.
    const uint64_t m = ((bits >> 29) & 0x7FFFFF) | 0x800000;
    const int s = 23 - (static_cast<int>(bits >> 52) - 1023);
    const uint64_t product = m * kPow10Whole[6 - exp10];
    const uint64_t whole = product >> s;
    const uint64_t rest = product - (whole << s);
    const uint64_t half = (uint64_t{1} << s) >> 1;
    digits =
        static_cast<uint32_t>(whole) + ((rest > half) | ((rest == half) & (half != 0) & static_cast<bool>(whole & 1)));
  } else {
    const double scaled = a * kPow10[6 - exp10 - kPow10Min];
    // 1e6 <= scaled < 1e7. Adding 2^52 rounds it to the nearest whole
    // number, whose bits then hold it; what the rounding moved is exact.
    const double rounded = scaled + 0x1p52;
    const double moved = (rounded - 0x1p52) - scaled;
    if (std::fabs(moved) > 0.5 - kHalfMargin) [[unlikely]]
      return formatSinglePlain(out, value, decimal);
    digits = static_cast<uint32_t>(std::bit_cast<uint64_t>(rounded));
  }
  if (digits == 10000000) [[unlikely]] {  // 9999999.5 and above carry into the next power
    digits = 1000000;
    ++exp10;
  }
  // The seven digits, one byte each; the trailing zeros end at the highest
  // byte that is not zero (the first digit never is). The text is put
  // together in registers and stored as whole words: out holds
  // kNumberTextMax bytes.
  const uint64_t raw = eightDigitBytes(digits) >> 8;
  const int count = (63 - __builtin_clzll(raw)) / 8 + 1;
  const uint64_t ascii = raw + 0x0030303030303030ULL;
  if (exp10 >= 7 || exp10 < -4) [[unlikely]] {
    char text[8];
    std::memcpy(text, &ascii, 8);
    return writeGeneral(out, negative, text, count, exp10, 7, decimal);
  }
  const uint64_t separator = static_cast<unsigned char>(decimal);
  char* p = out;
  *p = '-';
  p += negative;
  const int whole = exp10 + 1;  // digits before the separator
  if (whole > 0) {
    uint64_t word = ascii;
    int length = whole;
    if (count > whole) {
      const int shift = 8 * whole;  // at most 48: a decimal follows
      word = lowBytes(ascii, whole) | (separator << shift) | ((ascii >> shift) << (shift + 8));
      length = count + 1;
    }
    std::memcpy(p, &word, 8);
    p += length;
  } else {
    // "0", the separator and -whole zeros before the digits.
    const int lead = 2 - whole;  // 2 to 5 bytes
    const uint64_t head = (0x3030303030303030ULL & ~0xFF00ULL) | (separator << 8);
    const uint64_t first = lowBytes(head, lead) | (ascii << (8 * lead));
    const uint64_t second = ascii >> (64 - 8 * lead);
    std::memcpy(p, &first, 8);
    std::memcpy(p + 8, &second, 8);
    p += lead + count;
  }
  return static_cast<size_t>(p - out);
}

size_t formatDouble(char* out, double value, char decimal) { return formatSignificant(out, value, 15, decimal); }

size_t formatWhole(char* out, int64_t value) {
  auto res = std::to_chars(out, out + kNumberTextMax, value);
  return static_cast<size_t>(res.ptr - out);
}

void appendCsvNumber(std::string& out, double value) {
  if (!std::isfinite(value)) return;
  char buffer[32];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, res.ptr);
}

size_t formatPattern(char* out, double value, int minWhole, int decimals, char decimal) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // No run writes a value that is not finite; "inf" has no digits to lay out.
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

// The value times 10^decimals, rounded to the nearest integer, holds every
// digit of the text. Below 2^40 the product is off by less than 4e-16 of
// itself; values that close to a half (and larger ones) go the exact way.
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
    if (point != TextView::npos && i > point && (pattern[i] == u'0' || pattern[i] == u'#')) ++decimals;
  }
  if (decimals > kPatternDecimalsMax) decimals = kPatternDecimalsMax;
  if (minWhole > 8) minWhole = 8;
  char buf[kPatternTextMax];
  size_t n = formatPattern(buf, value, minWhole, decimals, '\x01');
  return widen(buf, n, regional);
}

}  // namespace simensayo
