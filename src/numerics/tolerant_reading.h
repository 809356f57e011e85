#pragma once
// Tolerant reading, which never rejects a text, and the decimal point text
// made by the same comma rule.

#include "common/text.h"

namespace simensayo {

// Tolerant reading: every comma becomes a point and every point a blank, then
// leading-number reading ('1.234,5' reads 1234.5, '0.5' reads 5). Throws
// Overflow for a text of 32,767 characters or more.
double mValorNumeric(TextView text);

// The text with its first comma replaced by a point; later commas stay.
Text mPuntDecimal(TextView text);

}  // namespace simensayo
