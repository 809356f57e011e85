#include "common/text.h"

#include <gtest/gtest.h>

namespace simensayo {
namespace {

TEST(Text, FilesAreWrittenInWindows1252) {
  struct Case {
    char16_t c;
    char byte;
  } cases[] = {
      {u'A', 'A'},
      {u'\r', '\r'},
      {u'\x7F', '\x7F'},
      {u'€', '\x80'},
      {u'‚', '\x82'},
      {u'ƒ', '\x83'},
      {u'…', '\x85'},
      {u'ˆ', '\x88'},
      {u'Š', '\x8A'},
      {u'Œ', '\x8C'},
      {u'Ž', '\x8E'},
      {u'‘', '\x91'},
      {u'’', '\x92'},
      {u'“', '\x93'},
      {u'”', '\x94'},
      {u'–', '\x96'},
      {u'—', '\x97'},
      {u'™', '\x99'},
      {u'œ', '\x9C'},
      {u'ž', '\x9E'},
      {u'Ÿ', '\x9F'},
      {u'\u00A0', '\xA0'},
      {u'ñ', '\xF1'},
      {u'ÿ', '\xFF'},
      // The positions 1252 leaves undefined, C1 controls and anything beyond.
      {u'\u0080', '?'},
      {u'\u0081', '?'},
      {u'\u008D', '?'},
      {u'\u008F', '?'},
      {u'\u0090', '?'},
      {u'\u009D', '?'},
      {u'\u009F', '?'},
      {u'Ā', '?'},
      {u'\u2212', '?'},
      {u'\uFFFD', '?'},
      {u'\xDCE9', '?'},
      {u'\xD83D', '?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toAnsiChar(c.c), c.byte) << std::hex << static_cast<int>(c.c);
    EXPECT_EQ(toAnsi(Text(1, c.c)), std::string(1, c.byte));
  }
  EXPECT_EQ(toAnsi(u"10 € — l’Œuvre"), "10 \x80 \x97 l\x92\x8Cuvre");
}

TEST(Text, BytesThatAreNotUtf8SurviveTheTripToTheSystem) {
  struct Case {
    std::string bytes;
    std::string shown;  // toUtf8
  } cases[] = {
      {"a\xE9.txt", "a\xEF\xBF\xBD.txt"},
      {"a\xE8.txt", "a\xEF\xBF\xBD.txt"},
      {"dir\xE9/", "dir\xEF\xBF\xBD/"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                // valid UTF-8 stays itself
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two bytes kept
      {"\xED\xB2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short at the end
      {"\xE2\x82x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const Text t = fromUtf8(c.bytes);
    EXPECT_EQ(systemBytes(t), c.bytes);
    EXPECT_EQ(toUtf8(t), c.shown);
  }
  EXPECT_NE(fromUtf8("a\xE9.txt"), fromUtf8("a\xE8.txt"));
  EXPECT_EQ(fromUtf8("a\xE9"), Text(u"a\xDCE9"));
  // Into a file a kept byte is a character outside the code page.
  EXPECT_EQ(toAnsi(fromUtf8("10 \xE9")), "10 ?");
  // A lone surrogate that is not a kept byte cannot reach the system as such.
  EXPECT_EQ(systemBytes(u"x\xD800y\xDC7F"), "x?y?");
}

}  // namespace
}  // namespace simensayo
