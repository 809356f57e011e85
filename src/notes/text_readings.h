#pragma once
// What a field's text is read as under the reading its run makes of it, and
// whether that is likely not what the user meant: a point the tolerant
// reading takes for a group separator where it cannot be one ("8.34" is 834),
// a count whose point is a decimal point ("1.000" is 1), characters the
// reading leaves out ("10,7" is 10 in a count, "0,05abc" is 0,05), a text
// without a number (0). The readings themselves are the run's own functions;
// this only looks at the text around them.

#include "common/reading.h"
#include "common/regional_settings.h"
#include "common/text.h"

namespace simensayo {

struct TextReading {
  // False when the reading (or its rounding) fails: the run stops on it with
  // its own message, and `failure` is that message's description.
  bool readable = true;
  Text failure;
  double value = 0;       // what the run takes, rounded for a count
  bool doubtful = false;  // likely not what was meant
  Text reasons;           // why, "la coma es el separador decimal"; empty when not doubtful
};

TextReading readText(TextView text, NumberReading reading, Rounding rounding, const RegionalSettings& regional);

// The value as a user would type it back into a field of that reading: a
// decimal comma for the tolerant reading, a point for leading-number
// reading, the regional separator for the regional reading.
Text valueText(double value, NumberReading reading, const RegionalSettings& regional);

}  // namespace simensayo
