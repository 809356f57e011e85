// Point reading: numbers as a program writes them, and the texts the batch
// command hands the runs' own readings for them.

#include "numerics/point_reading.h"

#include <gtest/gtest.h>

#include "numerics/leading_number.h"
#include "numerics/regional_reading.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

// Each case pairs a text with whether it must be accepted and, if so, its exact value. The grammar
// is strict: no surrounding spaces, no comma in any role, at least one digit in the mantissa and,
// after an e, in the exponent.
TEST(PointReading, TakesWhatProgramsWriteAndNothingElse) {
  struct Case {
    const char16_t* text;
    bool number;
    double value;
  };
  // The two range ends differ: 1e-400 is too small for a double and is accepted as 0, while 1e999
  // is too large and is refused.
  const Case cases[] = {
      {u"8.34", true, 8.34},    {u"-0.5", true, -0.5},
      {u"+2", true, 2},         {u".5", true, 0.5},
      {u"5.", true, 5},         {u"1e-3", true, 1e-3},
      {u"2.5E+4", true, 2.5e4}, {u"0", true, 0},
      {u"1e-400", true, 0},     {u"123456789012345678901234567890", true, 1.2345678901234568e29},
      {u"8,34", false, 0},      {u"1.000,5", false, 0},
      {u"1,000.5", false, 0},   {u"abc", false, 0},
      {u"", false, 0},          {u" 8.34", false, 0},
      {u"8.34 ", false, 0},     {u"1e", false, 0},
      {u"1e+", false, 0},       {u"e5", false, 0},
      {u".", false, 0},         {u"-", false, 0},
      {u"1.2.3", false, 0},     {u"1e999", false, 0},
      {u"Inf", false, 0},       {u"NaN", false, 0},
      {u"0x10", false, 0},      {u"&H10", false, 0},
      {u"1d3", false, 0},       {u"٣", false, 0},
  };
  for (const Case& c : cases) {
    const auto n = pointReading(c.text);
    EXPECT_EQ(n.has_value(), c.number) << toUtf8(c.text);
    // Both conditions are needed: an empty result must not be dereferenced, and a refused text's 0
    // is filler. A disagreement between them is already reported above.
    if (n && c.number) {
      EXPECT_EQ(n->value, c.value) << toUtf8(c.text);
    }
  }
}

// Wholeness goes by the value, not the spelling: 4e1 and 40.0 count as whole, and 4e1 gives the
// digits 40.
TEST(PointReading, WholeNumbersAndTheirDigits) {
  EXPECT_TRUE(pointReading(u"40")->isWhole());
  EXPECT_TRUE(pointReading(u"4e1")->isWhole());
  EXPECT_TRUE(pointReading(u"40.0")->isWhole());
  EXPECT_FALSE(pointReading(u"40.5")->isWhole());
  EXPECT_FALSE(pointReading(u"1e-3")->isWhole());
  EXPECT_EQ(pointReading(u"4e1")->wholeDigits(), u"40");
  EXPECT_EQ(pointReading(u"-2.0")->wholeDigits(), u"-2");
}

// Every reading of the runs reads the translated texts as the point text's
// own number, whatever the regional separators.
TEST(PointReading, ItsFormsReadAsTheSameNumberByEveryReading) {
  const RegionalSettings comma = RegionalSettings::withDecimal(u','), point = RegionalSettings::withDecimal(u'.');
  for (const char16_t* text : {u"8.34", u"-0.5", u".5", u"5.", u"1.5e-3", u"-2.5E+4", u"0.000001", u"12", u"4e1",
                               u"0.1", u"123456.789", u"-0", u"0.0"}) {
    const PointNumber n = *pointReading(text);
    SCOPED_TRACE(toUtf8(text));
    // These two readings take no settings, so each gets the separator it understands;
    // regionalReading gets the separator of the settings passed with it.
    EXPECT_EQ(mValorNumeric(n.withDecimal(u',')), n.value);
    EXPECT_EQ(leadingNumber(n.withDecimal(u'.')), n.value);
    EXPECT_EQ(regionalReading(n.withDecimal(u','), comma), n.value);
    EXPECT_EQ(regionalReading(n.withDecimal(u'.'), point), n.value);
    // Without a separator one text has to serve under both settings, so the decimals move into the
    // exponent.
    const Text bare = n.withoutSeparator();
    EXPECT_EQ(bare.find_first_of(u",."), Text::npos) << toUtf8(bare);
    EXPECT_EQ(mValorNumeric(bare), n.value);
    EXPECT_EQ(leadingNumber(bare), n.value);
    EXPECT_EQ(regionalReading(bare, comma), n.value);
    EXPECT_EQ(regionalReading(bare, point), n.value);
  }
  // The form is rebuilt, not just given another separator: a missing leading zero is supplied, a
  // trailing point dropped and the exponent mark written as a capital E.
  EXPECT_EQ(pointReading(u"-.5")->withDecimal(u','), u"-0,5");
  EXPECT_EQ(pointReading(u"5.")->withDecimal(u','), u"5");
  EXPECT_EQ(pointReading(u"1.5e-3")->withDecimal(u','), u"1,5E-3");
  // Two decimals become E-2: 8.34 is 834 x 10^-2, and 0.05 also loses its leading zeros to give
  // 5E-2.
  EXPECT_EQ(pointReading(u"8.34")->withoutSeparator(), u"834E-2");
  EXPECT_EQ(pointReading(u"0.05")->withoutSeparator(), u"5E-2");
}

}  // namespace
}  // namespace simensayo
