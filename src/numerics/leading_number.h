#pragma once
// Leading-number reading and tolerant reading: the two readings that never
// reject a text.

#include "common/text.h"

namespace simensayo {

// The number at the start of the text, "." the only decimal separator. Blanks,
// tabs and line feeds are skipped wherever they stand; a sign, digits, one
// point and an exponent (E or D) may follow; the first character that cannot
// continue the number ends it. No number gives 0. &H and &O start a
// hexadecimal or octal whole number. Throws Overflow beyond the 64-bit range.
double leadingNumber(TextView text);

// Tolerant reading: every comma becomes a point and every point a blank, then
// leading-number reading ('1.234,5' reads 1234.5, '0.5' reads 5). Throws
// Overflow for a text of 32,767 characters or more.
double mValorNumeric(TextView text);

// The text with its first comma replaced by a point; later commas stay.
Text mPuntDecimal(TextView text);

}  // namespace simensayo
