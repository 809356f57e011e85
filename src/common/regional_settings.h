#pragma once
// The user's regional number settings: the separators that regional reading,
// regional number text and pattern text use.

#include "common/text.h"

namespace simensayo {

struct RegionalSettings {
  char16_t decimal = u',';
  char16_t group = u'.';

  // The decimal separator given; the group separator the other of comma and
  // point.
  static constexpr RegionalSettings withDecimal(char16_t decimal) { return {decimal, decimal == u',' ? u'.' : u','}; }
};

// A locale's separators as the runs can use them, and what was not taken.
struct LocaleSeparators {
  RegionalSettings regional;
  // Empty when the locale's own separators were taken; else what was used in
  // their place and why ("el separador decimal de la configuración regional,
  // U+066B, no cabe en los ficheros: se usan '.' y ',' de miles ...").
  Text note;
};

// The separators for a locale's decimal and group texts (each as the locale
// names it, possibly several characters). The files carry a decimal comma or
// point only: any other decimal separator falls back to a point (and a
// comma of thousands), told in note. Otherwise the group separator is the locale's when it is one character other
// than the decimal one, else the other of comma and point.
LocaleSeparators separatorsOfLocale(TextView decimal, TextView group);

// The decimal and group separators of the user's LC_NUMERIC locale; a comma
// and a point when it names none (C or POSIX) or cannot be loaded. The
// windows and the batch command both start from it.
LocaleSeparators localeSeparators();
inline RegionalSettings regionalSettingsFromLocale() { return localeSeparators().regional; }

}  // namespace simensayo
