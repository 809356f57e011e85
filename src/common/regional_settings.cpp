#include "common/regional_settings.h"

#include <langinfo.h>
#include <locale.h>

#include "common/text.h"

namespace simensayo {

RegionalSettings regionalSettingsFromLocale() {
  RegionalSettings rs = RegionalSettings::withDecimal(u'.');
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return rs;
  Text decimal = fromUtf8(nl_langinfo_l(RADIXCHAR, loc));
  Text group = fromUtf8(nl_langinfo_l(THOUSEP, loc));
  freelocale(loc);
  if (decimal.size() == 1) rs = RegionalSettings::withDecimal(decimal[0]);
  if (group.size() == 1 && group[0] != rs.decimal) rs.group = group[0];
  return rs;
}

}  // namespace simensayo
