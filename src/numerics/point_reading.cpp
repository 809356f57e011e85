/*
 * Reads a number with a point from UTF-16 text and writes it back in several forms. pointReading
 * keeps the sign, the digits and the exponent apart and also works out the double. withDecimal and
 * withoutSeparator rebuild text from those kept parts, so no digit is lost to rounding, while
 * isWhole and wholeDigits go by the double.
 */
#include "numerics/point_reading.h"

#include <charconv>
#include <cmath>

namespace simensayo {
namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

Text ascii(const std::string& s) { return Text(s.begin(), s.end()); }

// The exponent as the program writes it: "E-3", "E+4"; nothing for 0.
std::string exponentText(long exponent) {
  if (exponent == 0) return {};
  return std::string(exponent < 0 ? "E-" : "E+") + std::to_string(exponent < 0 ? -exponent : exponent);
}

}  // namespace

bool PointNumber::isWhole() const { return std::isfinite(value) && std::floor(value) == value; }

Text PointNumber::withDecimal(char16_t decimal) const {
  Text t = negative ? u"-" : u"";
  // ".5" gains its zero here, and "5." loses its separator below because the fraction is empty.
  t += whole.empty() ? u"0" : ascii(whole);
  if (!fraction.empty()) t += decimal + ascii(fraction);
  return t + ascii(exponentText(exponent));
}

Text PointNumber::withoutSeparator() const {
  std::string digits = whole + fraction;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? u"-0" : u"0";
  digits.erase(0, first);
  // Dropping the separator multiplies by ten per fraction digit, so the exponent falls by as many:
  // "1.50" gives "150E-2".
  return (negative ? u"-" : u"") + ascii(digits + exponentText(exponent - static_cast<long>(fraction.size())));
}

Text PointNumber::wholeDigits() const {
  // The value must fit long long; a fraction is cut toward zero.
  const std::string s = std::to_string(static_cast<long long>(value));
  return ascii(s);
}

std::optional<PointNumber> pointReading(TextView text) {
  PointNumber n;
  size_t i = 0;
  const size_t end = text.size();
  if (i < end && (text[i] == u'+' || text[i] == u'-')) n.negative = text[i++] == u'-';
  while (i < end && isDigit(text[i])) n.whole.push_back(static_cast<char>(text[i++]));
  if (i < end && text[i] == u'.') {
    ++i;
    while (i < end && isDigit(text[i])) n.fraction.push_back(static_cast<char>(text[i++]));
  }
  if (n.whole.empty() && n.fraction.empty()) return std::nullopt;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
    if (i == end) return std::nullopt;
    // Further digits are consumed but not added once the exponent has nine, so it stays within a
    // 32-bit long.
    for (; i < end && isDigit(text[i]); ++i)
      if (n.exponent < 100000000) n.exponent = n.exponent * 10 + (text[i] - u'0');
    if (negativeExponent) n.exponent = -n.exponent;
  }
  if (i != end) return std::nullopt;
  std::string s = (n.whole.empty() ? std::string("0") : n.whole);
  if (!n.fraction.empty()) s += "." + n.fraction;
  if (n.exponent != 0) s += "e" + std::to_string(n.exponent);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Below the smallest double reads 0; beyond the largest does not fit.
    const size_t first = (n.whole + n.fraction).find_first_not_of('0');
    // Places of the first nonzero digit before the point: "1e400" gives 401, too large;
    // "0.001e-400" gives 1 - 3 - 400 = -402, read as 0.
    const long magnitude = static_cast<long>(n.whole.size()) - static_cast<long>(first) + n.exponent;
    if (first == std::string::npos || magnitude <= 0) value = 0;
    else return std::nullopt;
  } else if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  n.value = n.negative ? -value : value;
  return n;
}

}  // namespace simensayo
