/*
 * Turns a text under the user's separators into a double by scanning it once and building a plain
 * ASCII copy, which the standard parser then converts. The scan runs in a fixed order: blanks,
 * sign, whole part, decimal part, exponent. Whatever is left unread at the end makes the text a
 * TypeMismatch. A result out of range is split afterwards into Overflow or zero, and the
 * single-precision reading narrows the double.
 */
#include "numerics/regional_reading.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/run_error.h"
#include "numerics/message_numbers.h"
#include "numerics/rounding.h"

namespace simensayo {
namespace {

// Only ASCII digits pass, so the casts to char below lose nothing.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

[[noreturn]] void notANumber(TextView text) {
  fail(ErrorKind::TypeMismatch, u"'" + messageExcerpt(text) + u"' no es un número");
}

}  // namespace

double regionalReading(TextView text, const RegionalSettings& regional) {
  size_t i = 0, end = text.size();
  while (i < end && isBlank(text[i])) ++i;
  while (end > i && isBlank(text[end - 1])) --end;
  if (i == end) notANumber(text);

  std::string ascii;
  if (text[i] == u'+' || text[i] == u'-') {
    // A plus is dropped because from_chars rejects a leading one.
    if (text[i] == u'-') ascii.push_back('-');
    ++i;
  }
  bool anyDigit = false;
  // Whole part: a group separator only between two digits.
  while (i < end) {
    char16_t c = text[i];
    if (isDigit(c)) {
      ascii.push_back(static_cast<char>(c));
      anyDigit = true;
      ++i;
    } else if (c == regional.group && anyDigit && i + 1 < end && isDigit(text[i + 1])) {
      // Group sizes are not checked: with '.' as the group separator, "12.34" gives "1234".
      ++i;
    } else {
      break;
    }
  }
  if (i < end && text[i] == regional.decimal) {
    ++i;
    ascii.push_back('.');
    while (i < end && isDigit(text[i])) {
      ascii.push_back(static_cast<char>(text[i]));
      anyDigit = true;
      ++i;
    }
  }
  // Catches a lone sign or separator, such as "-" or ",".
  if (!anyDigit) notANumber(text);
  if (i < end && (text[i] == u'E' || text[i] == u'e')) {
    ++i;
    ascii.push_back('e');
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
      ascii.push_back(static_cast<char>(text[i]));
      ++i;
    }
    bool expDigit = false;
    while (i < end && isDigit(text[i])) {
      ascii.push_back(static_cast<char>(text[i]));
      expDigit = true;
      ++i;
    }
    if (!expDigit) notANumber(text);
  }
  if (i != end) notANumber(text);

  // from_chars does not take "5." or ".5" in every form; normalise.
  size_t point = ascii.find('.');
  if (point != std::string::npos) {
    // The zero after the point goes in first, so that `point` still holds for the insertion before
    // it: "-.5" becomes "-0.5".
    if (point + 1 == ascii.size() || ascii[point + 1] == 'e') ascii.insert(point + 1, "0");
    if (point == 0 || ascii[point - 1] == '-') ascii.insert(point, "0");
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Tell an overflow from an underflow by the size of the number written.
    size_t e = ascii.find('e');
    long exponent = 0;
    if (e != std::string::npos) {
      std::string expText = ascii.substr(e + 1);
      // Cut to nine digits so that stol cannot overflow; the sign is what decides.
      if (expText.size() > 9) expText = (expText[0] == '-' ? "-" : "") + std::string(9, '9');
      exponent = std::stol(expText);
    }
    std::string mantissa = ascii.substr(0, e);
    size_t firstNonZero = mantissa.find_first_of("123456789");
    size_t pointAt = mantissa.find('.');
    if (pointAt == std::string::npos) pointAt = mantissa.size();
    // The decimal position of the first nonzero digit; a minus shifts both indexes alike. "1e400"
    // gives 1 - 0 + 400 = 401, an overflow; "0.001e-400" gives 1 - 4 - 400 = -403, read as zero.
    long magnitude = firstNonZero == std::string::npos
                         ? -1000000000L
                         : static_cast<long>(pointAt) - static_cast<long>(firstNonZero) + exponent;
    if (magnitude > 0) fail(ErrorKind::Overflow, u"'" + messageExcerpt(text) + u"' no cabe en 64 bits");
    return 0.0;
  }
  if (ec != std::errc() || ptr != ascii.data() + ascii.size()) notANumber(text);
  if (std::isinf(value)) fail(ErrorKind::Overflow, u"'" + messageExcerpt(text) + u"' no cabe en 64 bits");
  return value;
}

// A text such as "1e39" fits the double but fails with Overflow in narrow32.
float regionalReadingSingle(TextView text, const RegionalSettings& regional) {
  return narrow32(regionalReading(text, regional));
}

}  // namespace simensayo
