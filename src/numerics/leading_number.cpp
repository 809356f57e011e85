/*
 * Reads a number off the start of a text in one forward pass. An & prefix branches off to a
 * whole-number reader of its own; otherwise sign, mantissa and exponent are picked out, and the
 * last two go as a blank-free ASCII string to std::from_chars. A count of where the first
 * significant digit stands goes along with it, because that conversion reports too large and too
 * small with the same code.
 */
#include "numerics/leading_number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/run_error.h"

namespace simensayo {
namespace {

bool skipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads "digits[.digits][e[-]digits]" in plain ASCII, correctly rounded.
// Overflow fails; a magnitude below the smallest float reads 0.
double parseAsciiDecimal(const std::string& s, long decimalMagnitude) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)ptr;
  // value is left untouched here, so the magnitude decides: positive fails, zero or negative reads
  // 0.
  if (ec == std::errc::result_out_of_range) {
    if (decimalMagnitude > 0) fail(ErrorKind::Overflow, u"el número no cabe en 64 bits");
    return 0.0;
  }
  if (ec != std::errc()) return 0.0;
  if (std::isinf(value)) fail(ErrorKind::Overflow, u"el número no cabe en 64 bits");
  return value;
}

double readRadixWhole(TextView text, size_t i, int radix) {
  double value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    if (skipped(c)) continue;
    int digit;
    if (isDigit(c)) digit = c - u'0';
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else break;
    // A digit outside the radix ends the number, so "&O18" gives 1.
    if (digit >= radix) break;
    value = value * radix + digit;
    if (std::isinf(value)) fail(ErrorKind::Overflow, u"el número no cabe en 64 bits");
  }
  return value;
}

}  // namespace

double leadingNumber(TextView text) {
  size_t i = 0;
  const size_t n = text.size();
  auto skip = [&] {
    while (i < n && skipped(text[i])) ++i;
  };
  skip();
  if (i < n && text[i] == u'&') {
    size_t j = i + 1;
    while (j < n && skipped(text[j])) ++j;
    if (j < n && (text[j] == u'H' || text[j] == u'h')) return readRadixWhole(text, j + 1, 16);
    if (j < n && (text[j] == u'O' || text[j] == u'o')) return readRadixWhole(text, j + 1, 8);
    return 0.0;
  }

  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }

  std::string digits;       // mantissa digits without leading zeros, point kept
  long intSignificant = 0;  // significant digits before the point
  long fracLeadingZeros = 0;
  bool anyDigit = false, seenPoint = false, seenNonZero = false;
  for (; i < n; ++i) {
    char16_t c = text[i];
    if (skipped(c)) continue;
    if (isDigit(c)) {
      anyDigit = true;
      if (c != u'0') seenNonZero = true;
      if (!seenNonZero && !seenPoint) continue;  // leading zeros of the whole part
      if (!seenNonZero && seenPoint) {
        // Zeros right after the point hold places, so they stay in the string and are counted:
        // "0.001" counts 2.
        ++fracLeadingZeros;
        digits.push_back('0');
        continue;
      }
      if (!seenPoint) ++intSignificant;
      digits.push_back(static_cast<char>(c));
    } else if (c == u'.' && !seenPoint) {
      seenPoint = true;
      digits.push_back('.');
    } else {
      break;
    }
  }
  // Returns before the exponent is looked at, so "0E999" is 0 rather than an overflow, and "-0"
  // gives a plain 0.
  if (!anyDigit || !seenNonZero) return 0.0;

  long exponent = 0;
  if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
    size_t j = i + 1;
    while (j < n && skipped(text[j])) ++j;
    bool expNegative = false;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) {
      expNegative = text[j] == u'-';
      ++j;
    }
    for (; j < n; ++j) {
      char16_t c = text[j];
      if (skipped(c)) continue;
      if (!isDigit(c)) break;
      // Further digits are dropped once this reaches 100000000, so it stays at or below 999999999
      // and fits a 32-bit long.
      if (exponent < 100000000) exponent = exponent * 10 + (c - u'0');
    }
    if (expNegative) exponent = -exponent;
  }

  if (digits.empty() || digits == ".") return 0.0;
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  if (exponent != 0) digits += "e" + std::to_string(exponent);
  // The value lies below ten to this power: "12E400" gives 2 + 400 = 402 and fails, "0.001E-400"
  // gives -2 - 400 = -402 and reads 0.
  long magnitude = (intSignificant > 0 ? intSignificant : -fracLeadingZeros) + exponent;
  double value = parseAsciiDecimal(digits, magnitude);
  return negative ? -value : value;
}

}  // namespace simensayo
