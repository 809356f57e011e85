/*
 * Rewrites the commas and points of a text by fixed rules, for reading as a number or as text with
 * a decimal point.
 */
#include "numerics/tolerant_reading.h"

#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"

namespace simensayo {

double mValorNumeric(TextView text) {
  if (text.empty()) return 0.0;
  if (text.size() >= 32767) fail(ErrorKind::Overflow, u"el texto tiene " + messageWhole(32767) + u" caracteres o más");
  Text changed(text);
  for (char16_t& c : changed) {
    // The else keeps a comma's new point from turning into a blank: '1.234,5' becomes '1 234.5'.
    if (c == u',') c = u'.';
    else if (c == u'.') c = u' ';
  }
  return leadingNumber(changed);
}

Text mPuntDecimal(TextView text) {
  Text copy(text);
  size_t comma = copy.find(u',');
  if (comma != Text::npos) {
    // The index counts from 0, so a comma in position 32767 still passes.
    if (comma + 1 > 32767) fail(ErrorKind::Overflow, u"la coma está más allá de la posición " + messageWhole(32767));
    copy[comma] = u'.';
  }
  return copy;
}

}  // namespace simensayo
