#pragma once
// Point reading: the whole text as a program writes a number, for scripts
// that call the batch command. A sign, digits with at most one point as the
// decimal separator, an optional exponent: "8.34", "-0.5", ".5", "1e-3",
// "2.5E+4". Nothing else: no blanks, no group separator, no comma, no
// infinity or NaN.

#include <optional>
#include <string>

#include "common/text.h"

namespace simensayo {

struct PointNumber {
  bool negative = false;
  std::string whole;     // the digits before the point, as written ("" for ".5")
  std::string fraction;  // the digits after it ("" without one)
  long exponent = 0;     // the exponent written, 0 without one
  double value = 0;      // correctly rounded

  // Whether the value is a whole number.
  bool isWhole() const;
  // The number with `decimal` as its separator: a zero before a separator
  // with nothing before it, no separator with nothing after it, the
  // exponent as "E-3" ("-.5" -> "-0,5", "5." -> "5", "1.5e-3" -> "1,5E-3").
  Text withDecimal(char16_t decimal) const;
  // The number without a separator at all, its fraction moved into the
  // exponent ("8.34" -> "834E-2", "12" -> "12"): read the same by every
  // reading of the program, whatever its separators.
  Text withoutSeparator() const;
  // A whole value as plain digits ("4e1" -> "40"). REQUIRES: isWhole() and
  // |value| < 2^53.
  Text wholeDigits() const;
};

// The number, or nothing when the text is not one written that way or does
// not fit in a double.
std::optional<PointNumber> pointReading(TextView text);

}  // namespace simensayo
