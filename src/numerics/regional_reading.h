#pragma once
// Regional reading: the whole text as a number written under the user's
// regional settings. Rejects what is not such a number.

#include "common/regional_settings.h"
#include "common/text.h"

namespace simensayo {

// Optional sign, digits with the group separator allowed between them, the
// decimal separator, an optional exponent; blanks around. Throws TypeMismatch
// for anything else (the empty text included) and Overflow beyond the range.
double regionalReading(TextView text, const RegionalSettings& regional);
float regionalReadingSingle(TextView text, const RegionalSettings& regional);

}  // namespace simensayo
