#pragma once
// The user's regional number settings: the separators that regional reading,
// regional number text and pattern text use.

namespace simensayo {

struct RegionalSettings {
  char16_t decimal = u',';
  char16_t group = u'.';

  // The decimal separator given; the group separator the other of comma and
  // point.
  static constexpr RegionalSettings withDecimal(char16_t decimal) { return {decimal, decimal == u',' ? u'.' : u','}; }
};

// The decimal and group separators of the user's LC_NUMERIC locale; a comma
// and a point when it names none (C or POSIX) or cannot be loaded. The
// windows and the batch command both start from it.
RegionalSettings regionalSettingsFromLocale();

}  // namespace simensayo
