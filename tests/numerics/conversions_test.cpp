// The number conversions against tables of what a user types and what the
// system must read or write.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

constexpr RegionalSettings kComma = RegionalSettings::withDecimal(u',');
constexpr RegionalSettings kPoint = RegionalSettings::withDecimal(u'.');

// Runs the callable and hands back the kind of the RunError it throws, so a case can name the
// failure it expects. An exception of another type passes through and fails the test. ADD_FAILURE
// is used because FAIL cannot return from a function with a value; the Interrupted that follows
// only satisfies the return type.
template <class F>
ErrorKind failureOf(F&& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no failure";
  return ErrorKind::Interrupted;
}

struct ReadCase {
  const char16_t* text;
  double value;
};

// Points go first and the first comma then splits the number: "1,000.5" becomes "1,0005" and reads
// as 1.0005, while "0.5" becomes "05" and reads as 5. Reading stops at what no longer fits, so
// "1,2,3" gives 1.2 and "12,5%" gives 12.5. A text with no number at its start gives 0 and does
// not fail.
TEST(TolerantReading, CommaIsTheDecimalSeparatorAndPointsVanish) {
  const ReadCase cases[] = {
      {u"", 0},        {u"1,5", 1.5},     {u"0.5", 5},     {u"1.234,5", 1234.5}, {u"1,000.5", 1.0005},
      {u"1,2,3", 1.2}, {u"-0,25", -0.25}, {u" 7 ", 7},     {u"12,5%", 12.5},     {u",5", 0.5},
      {u"abc", 0},     {u"8,34", 8.34},   {u"2,52", 2.52}, {u"-0,261", -0.261},  {u"1.000.000", 1000000},
  };
  for (const ReadCase& c : cases) EXPECT_DOUBLE_EQ(mValorNumeric(c.text), c.value) << toUtf8(c.text);
}

// The limit counts characters, not digits: 32766 blanks pass and 32767 blanks overflow, although
// neither text holds a number.
TEST(TolerantReading, ATextOf32767CharactersOrMoreOverflows) {
  EXPECT_DOUBLE_EQ(mValorNumeric(Text(32766, u'1').substr(0, 3)), 111);
  EXPECT_NO_THROW(mValorNumeric(Text(32766, u' ')));
  EXPECT_EQ(failureOf([] { mValorNumeric(Text(32767, u' ')); }), ErrorKind::Overflow);
}

// Blanks, tabs and line feeds are skipped even inside the number, so "1 2" is 12 and "- 5" is -5.
// Only the point is a decimal separator here, hence "1,5" stops at 1. D serves as an exponent
// letter like E, an exponent without digits is dropped ("1e+" is 1), and &H and &O read
// hexadecimal and octal: &O17 is 8 + 7 = 15.
TEST(LeadingNumberReading, ReadsTheNumberAtTheStart) {
  const ReadCase cases[] = {
      {u"1 2", 12},  {u"3x", 3},   {u"1,5", 1},         {u"", 0},       {u"x3", 0},     {u" \t\n4", 4},
      {u"1\t0", 10}, {u"+7", 7},   {u"-1.5e-1", -0.15}, {u"2D2", 200},  {u"1E3", 1000}, {u"1e", 1},
      {u"1e+", 1},   {u".5", 0.5}, {u"1.2.3", 1.2},     {u"- 5", -5},   {u"&HFF", 255}, {u"&hff", 255},
      {u"&O17", 15}, {u"&H", 0},   {u"&Z1", 0},         {u"1e-400", 0}, {u"0.000", 0},  {u"007", 7},
      {u"2,5", 2},   {u"10", 10},  {u"3.5", 3.5},
  };
  for (const ReadCase& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << toUtf8(c.text);
}

// Only magnitudes too large fail, with either sign; one too small, such as 1e-400 in the table
// above, becomes 0.
TEST(LeadingNumberReading, BeyondThe64BitRangeOverflows) {
  EXPECT_EQ(failureOf([] { leadingNumber(u"1e400"); }), ErrorKind::Overflow);
  EXPECT_EQ(failureOf([] { leadingNumber(u"-" + Text(400, u'9')); }), ErrorKind::Overflow);
  EXPECT_DOUBLE_EQ(leadingNumber(u"1.7e308"), 1.7e308);
}

// The result is still text: later commas, points and surrounding blanks stay as they were.
TEST(PuntDecimal, ReplacesOnlyTheFirstComma) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"12,35", u"12.35"}, {u"1,5,7", u"1.5,7"}, {u"12.35", u"12.35"},
      {u"", u""},           {u"0,5,1", u"0.5,1"}, {u" a,b ", u" a.b "},
  };
  for (auto [in, out] : cases) EXPECT_EQ(mPuntDecimal(in), Text(out)) << toUtf8(in);
}

// The separator that is not the decimal one is dropped wherever it stands between digits, without
// checking groups of three: under the comma "1.2.3" is 123, and under the point "0,025" is 0025,
// that is 25.
TEST(RegionalReading, ReadsTheWholeTextUnderTheSettings) {
  struct Case {
    const char16_t* text;
    RegionalSettings rs;
    double value;
  } cases[] = {
      {u"1,5", kComma, 1.5},    {u"1.234,5", kComma, 1234.5}, {u"1.5", kComma, 15},   {u" -2,5 ", kComma, -2.5},
      {u"1,5E3", kComma, 1500}, {u",5", kComma, 0.5},         {u"5,", kComma, 5},     {u"+3", kComma, 3},
      {u"1.2.3", kComma, 123},  {u"2,52", kPoint, 252},       {u"0,025", kPoint, 25}, {u"0.5", kPoint, 0.5},
      {u"1e-2", kPoint, 0.01},  {u"1e-999", kPoint, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(regionalReading(c.text, c.rs), c.value) << toUtf8(c.text);
}

// Unlike the two lenient readings, this one must consume the whole text. A decimal separator may
// lead or trail (",5" and "5," are read above), but a grouping one may not, so ".5" and "1." fail
// under the comma. Blanks are accepted around the number, not within it.
TEST(RegionalReading, RejectsWhatIsNoNumber) {
  for (const char16_t* text :
       {u"", u"  ", u"abc", u"1,5,7", u"1.", u".5", u"1,5x", u"1e", u"--1", u"1 2", u"%", u"1,5 %"}) {
    EXPECT_EQ(failureOf([&] { regionalReading(text, kComma); }), ErrorKind::TypeMismatch) << toUtf8(text);
  }
  EXPECT_EQ(failureOf([] { regionalReading(u"1e999", kComma); }), ErrorKind::Overflow);
  // 1e39 fits a double but lies beyond the largest float, about 3.4e38, so this failure comes from
  // the narrower result type.
  EXPECT_EQ(failureOf([] { regionalReadingSingle(u"1e39", kComma); }), ErrorKind::Overflow);
  EXPECT_FLOAT_EQ(regionalReadingSingle(u"0,821", kComma), 0.821f);
}

// The range applies to the rounded value, not to the argument: -32768.5 goes to the even -32768
// and fits, while 32767.5 goes to the even 32768 and overflows. NaN also counts as an overflow.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {
      {2.5, 2},    {3.5, 4},  {-2.5, -2},       {0.5, 0},           {1.5, 2},
      {2.4999, 2}, {-0.5, 0}, {32767.4, 32767}, {-32768.5, -32768}, {7, 7},
  };
  for (auto [x, r] : cases) EXPECT_EQ(round16(x), r) << x;
  for (double x : {32767.5, -32768.6, 1e10, -40000.0, std::nan("")})
    EXPECT_EQ(failureOf([&] { round16(x); }), ErrorKind::Overflow) << x;
  // Between 2147483646 and 2147483647 the even neighbour is the lower one, which fits; one step
  // higher, the even neighbour is 2147483648 and does not.
  EXPECT_EQ(round32(2147483646.5), 2147483646);
  EXPECT_EQ(round32(-2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(failureOf([] { round32(2147483647.5); }), ErrorKind::Overflow);
  EXPECT_EQ(round16(u"2,5", kComma), 2);
  EXPECT_EQ(failureOf([] { round16(u"x", kComma); }), ErrorKind::TypeMismatch);
}

// Values too small for a float become 0 silently; only the upper end of the range raises a
// failure.
TEST(Rounding, NarrowingTo32BitFloatsOverflowsOnlyBeyondTheRange) {
  EXPECT_EQ(narrow32(3.4028234e38), 3.4028234e38f);
  EXPECT_EQ(failureOf([] { narrow32(3.5e38); }), ErrorKind::Overflow);
  EXPECT_EQ(failureOf([] { narrow32(-1e300); }), ErrorKind::Overflow);
  EXPECT_EQ(narrow32(1e-50), 0.0f);
}

// Trailing zeros are dropped and negative zero loses its sign. From 1E+07 on, the integer part
// would need an eighth digit, so 12345678 is rounded to seven digits and written with an exponent
// of at least two digits.
TEST(RegionalNumberText, SingleHasSevenSignificantDigits) {
  const std::pair<float, const char16_t*> cases[] = {
      {3.0f, u"3"},
      {1.5f, u"1,5"},
      {1.0f / 3, u"0,3333333"},
      {-0.24f, u"-0,24"},
      {0.1f, u"0,1"},
      {8.34f, u"8,34"},
      {0.0f, u"0"},
      {-0.0f, u"0"},
      {1234567.0f, u"1234567"},
      {9999999.0f, u"9999999"},
      {12345678.0f, u"1,234568E+07"},
      {1e7f, u"1E+07"},
      {0.0001f, u"0,0001"},
      {0.00001f, u"1E-05"},
      {-123.4567f, u"-123,4567"},
      {2.0f / 3, u"0,6666667"},
      {100.0f, u"100"},
      {3.4028235e38f, u"3,402823E+38"},
      {1e-45f, u"1,401298E-45"},
      {19.61843f, u"19,61843"},
  };
  for (auto [x, text] : cases) EXPECT_EQ(regionalText(x, kComma), Text(text)) << x;
  EXPECT_EQ(regionalText(1.5f, kPoint), u"1.5");
}

TEST(RegionalNumberText, DoubleHasFifteenSignificantDigits) {
  const std::pair<double, const char16_t*> cases[] = {
      {1.0 / 3, u"0,333333333333333"},
      {123456789012345.0, u"123456789012345"},
      {1e15, u"1E+15"},
      {0.1, u"0,1"},
      {4.0, u"4"},
      {4.5, u"4,5"},
      {-1e-5, u"-1E-05"},
      {1e300, u"1E+300"},
  };
  for (auto [x, text] : cases) EXPECT_EQ(regionalText(x, kComma), Text(text)) << x;
  // The integer overload takes no settings, since its text has no decimal separator.
  EXPECT_EQ(regionalText(int64_t{-42}), u"-42");
}

// Fixed form holds up to as many integer digits as the type shows, 7 or 15, and down to 0,0001;
// the next value outside on either side takes an exponent.
TEST(RegionalNumberText, ChangesToExponentFormAtEveryBoundary) {
  // n-1 and n at the powers of ten where the form changes.
  EXPECT_EQ(regionalText(9999999.0f, kComma), u"9999999");
  EXPECT_EQ(regionalText(10000000.0f, kComma), u"1E+07");
  EXPECT_EQ(regionalText(999999999999999.0, kComma), u"999999999999999");
  EXPECT_EQ(regionalText(1000000000000000.0, kComma), u"1E+15");
  EXPECT_EQ(regionalText(0.0001, kComma), u"0,0001");
  EXPECT_EQ(regionalText(0.0000999, kComma), u"9,99E-05");
  // Rounding to 7 digits may carry into a new power of ten.
  EXPECT_EQ(regionalText(9999999.6, kComma), u"9999999,6");
  // Floats are 8 apart at this size, so the cast already gives 100000000 and the text is a bare
  // power of ten.
  EXPECT_EQ(regionalText(static_cast<float>(99999999.0), kComma), u"1E+08");
}

// Zeros after the point fix the number of decimals, and # before it leaves out a zero integer
// part, which 0 would show: 0.5 is ",50" under "##.00" but "0,50" under "0.00". The sign follows
// the rounded value, so -0.0001 gives ",000" without a minus, and 0.9996 carries into "1,000".
TEST(PatternText, ShowsTheDecimalsOfThePatternAndNoLeadingZero) {
  const std::tuple<double, const char16_t*, const char16_t*> cases[] = {
      {0.5, u"#.000", u",500"},        {-0.24, u"#.000", u"-,240"},   {8.105, u"#.000", u"8,105"},
      {12.3456, u"#.000", u"12,346"},  {0.0, u"#.000", u",000"},      {-0.0001, u"#.000", u",000"},
      {1234.5, u"#.000", u"1234,500"}, {-12.0, u"#.000", u"-12,000"}, {0.9996, u"#.000", u"1,000"},
      {0.5, u"##.00", u",50"},         {1.0 / 3, u"##.00", u",33"},   {1.0, u"##.00", u"1,00"},
      {1 / 2.7, u"##.00", u",37"},     {0.25, u"##.00", u",25"},      {0.2, u"##.00", u",20"},
      {0.5, u"0.00", u"0,50"},
  };
  for (auto [x, pattern, text] : cases)
    EXPECT_EQ(patternText(x, pattern, kComma), Text(text)) << x << " " << toUtf8(pattern);
  EXPECT_EQ(patternText(0.5, u"##.00", kPoint), u".50");
  // 3.4e38 has 39 integer digits, written out in full without an exponent; the separator and three
  // decimals add the other 4.
  EXPECT_EQ(patternText(3.4e38, u"#.000", kPoint).size(), 39u + 4u);
}

}  // namespace
}  // namespace simensayo
