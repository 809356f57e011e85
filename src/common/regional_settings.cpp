#include "common/regional_settings.h"

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include <cstdlib>
#include <string_view>

#include "common/text.h"

namespace simensayo {

namespace {

Text codePoint(char16_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Text out = u"U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += static_cast<char16_t>(kDigits[(c >> shift) & 0xF]);
  return out;
}

// How a separator is named in a note: itself where it can be shown, else its
// code point.
Text named(TextView separator) {
  if (separator.size() == 1 && separator[0] >= 0x21 && separator[0] < 0x7F) return u"'" + Text(separator) + u"'";
  Text out;
  for (char16_t c : separator) out += (out.empty() ? Text() : Text(u" ")) + codePoint(c);
  return out.empty() ? Text(u"ninguno") : out;
}

}  // namespace

LocaleSeparators separatorsOfLocale(TextView decimal, TextView group) {
  LocaleSeparators out{RegionalSettings::withDecimal(u'.'), {}};
  if (decimal.size() == 1 && (decimal[0] == u',' || decimal[0] == u'.')) {
    out.regional = RegionalSettings::withDecimal(decimal[0]);
  } else if (!decimal.empty()) {
    out.note = u"el separador decimal de la configuración regional, " + named(decimal) +
               u", no cabe en los ficheros: se usan '.' y ',' de miles (elíjase otro con --decimal o en la "
               u"ventana)";
    return out;
  }
  // The group separator is the locale's as it was: the readings of typed
  // numbers follow it.
  if (group.size() == 1 && group[0] != out.regional.decimal) out.regional.group = group[0];
  return out;
}

// Linux's locale; platform_windows.cpp reads Windows's regional settings.
#ifndef _WIN32
LocaleSeparators localeSeparators() {
  // The numbers typed into the windows carry a decimal comma; a locale that
  // names no regional setting of its own (C, POSIX, C.UTF-8, or one that does
  // not load) would read their defaults a hundred times too large.
  const LocaleSeparators unnamed{RegionalSettings::withDecimal(u','), {}};
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (!name) return unnamed;
  const std::string_view n(name);
  if (n == "C" || n == "POSIX" || n.substr(0, 2) == "C." || n.substr(0, 2) == "C@") return unnamed;
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return unnamed;
  const Text decimal = fromUtf8(nl_langinfo_l(RADIXCHAR, loc));
  const Text group = fromUtf8(nl_langinfo_l(THOUSEP, loc));
  freelocale(loc);
  return separatorsOfLocale(decimal, group);
}

#endif

}  // namespace simensayo
