#include "common/regional_settings.h"

// Linux's locale; platform_windows.cpp reads Windows's regional settings.
#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>

#include "common/text.h"

namespace simensayo {

RegionalSettings regionalSettingsFromLocale() {
  // The numbers typed into the windows carry a decimal comma; a locale that
  // names no regional setting of its own (C, POSIX, C.UTF-8, or one that does
  // not load) would read their defaults a hundred times too large.
  const RegionalSettings unnamed = RegionalSettings::withDecimal(u',');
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
  RegionalSettings rs = RegionalSettings::withDecimal(u'.');
  Text decimal = fromUtf8(nl_langinfo_l(RADIXCHAR, loc));
  Text group = fromUtf8(nl_langinfo_l(THOUSEP, loc));
  freelocale(loc);
  if (decimal.size() == 1) rs = RegionalSettings::withDecimal(decimal[0]);
  if (group.size() == 1 && group[0] != rs.decimal) rs.group = group[0];
  return rs;
}

}  // namespace simensayo

#endif
