// The separators a run takes when it is given none: the locale's, and the
// decimal comma of the windows' own texts when the locale names no regional
// setting.

#include "common/regional_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "batch/batch.h"

namespace simensayo {
namespace {

// Sets the locale variables for the test's lifetime and puts back what was there.
class LocaleVariables {
 public:
  LocaleVariables(const char* all, const char* numeric, const char* lang) {
    set("LC_ALL", all);
    set("LC_NUMERIC", numeric);
    set("LANG", lang);
  }
  ~LocaleVariables() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(RegionalSettingsFromLocale, ALocaleWithoutARegionalSettingGivesTheDecimalComma) {
  struct Case {
    const char* all;
    const char* numeric;
    const char* lang;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr},            // nothing set: C
      {nullptr, nullptr, "C"},                //
      {nullptr, nullptr, "C.UTF-8"},          // many containers' default
      {nullptr, "POSIX", nullptr},            //
      {"C.utf8", nullptr, nullptr},           //
      {"", "", "C"},                          // empty values count as unset
      {nullptr, nullptr, "xx_YY.NOSUCH"},     // a locale that does not load is C
      {"C", "xx_YY.NOSUCH", "xx_YY.NOSUCH"},  // LC_ALL first
  };
  for (const Case& c : cases) {
    LocaleVariables vars(c.all, c.numeric, c.lang);
    const RegionalSettings rs = regionalSettingsFromLocale();
    EXPECT_EQ(rs.decimal, u',') << (c.all ? c.all : "-") << " " << (c.numeric ? c.numeric : "-") << " "
                                << (c.lang ? c.lang : "-");
    EXPECT_EQ(rs.group, u'.');
  }
}

TEST(RegionalSettingsFromLocale, TheControlsListSaysWhichSeparatorARunWouldUse) {
  LocaleVariables vars(nullptr, nullptr, "C.UTF-8");
  {
    std::ostringstream out, err;
    EXPECT_EQ(runBatch({"modelo-general", "--controles"}, out, err), 0);
    EXPECT_EQ(err.str(), "simensayo-lote: separador decimal ',' (configuración regional)\n");
    EXPECT_EQ(out.str().find("separador"), std::string::npos);
  }
  {
    std::ostringstream out, err;
    EXPECT_EQ(runBatch({"carga-viral", "--decimal", ".", "--controles"}, out, err), 0);
    EXPECT_EQ(err.str(), "simensayo-lote: separador decimal '.' (--decimal)\n");
  }
}

}  // namespace
}  // namespace simensayo

namespace simensayo {
namespace {

// The files carry a decimal comma or point: a locale's other separator is
// not taken (its numbers would be written as '?'), and the run says so.
TEST(RegionalSettingsFromLocale, ADecimalSeparatorTheFilesCannotCarryFallsBackToAPointAndSaysSo) {
  struct Case {
    Text decimal, group;
    char16_t expectedDecimal, expectedGroup;
    const char* note;  // the start of the note; "" for none
  } cases[] = {
      {u",", u".", u',', u'.', ""},
      {u".", u",", u'.', u',', ""},
      {u",", u"\u00A0", u',', u'\u00A0', ""},  // the locale's group as before
      {u",", u"", u',', u'.', ""},
      {u"", u"", u'.', u',', ""},
      {u"\u066B", u"\u066C", u'.', u',',
       "el separador decimal de la configuración regional, U+066B, no cabe en los "
       "ficheros: se usan '.' y ',' de miles"},
      {u"::", u".", u'.', u',', "el separador decimal de la configuración regional, U+003A U+003A, no cabe"},
      {u";", u".", u'.', u',', "el separador decimal de la configuración regional, ';', no cabe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.decimal));
    const LocaleSeparators s = separatorsOfLocale(c.decimal, c.group);
    EXPECT_EQ(s.regional.decimal, c.expectedDecimal);
    EXPECT_EQ(s.regional.group, c.expectedGroup);
    EXPECT_EQ(toUtf8(s.note).substr(0, std::string(c.note).size()), c.note);
    EXPECT_EQ(s.note.empty(), std::string(c.note).empty());
  }
}

}  // namespace
}  // namespace simensayo
