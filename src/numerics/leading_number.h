#pragma once
// Leading-number reading: the number at the start of a text, which never
// rejects a text (tolerant reading, tolerant_reading.h, is built on it).

#include "common/text.h"

namespace simensayo {

// The number at the start of the text, "." the only decimal separator. Blanks,
// tabs and line feeds are skipped wherever they stand; a sign, digits, one
// point and an exponent (E or D) may follow; the first character that cannot
// continue the number ends it. No number gives 0. &H and &O start a
// hexadecimal or octal whole number. Throws Overflow beyond the 64-bit range.
double leadingNumber(TextView text);

}  // namespace simensayo
