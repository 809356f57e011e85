// Number texts at the edges of the 64-bit range, found by the conversions
// fuzzer (fuzz/corpus/conversions).

#include <gtest/gtest.h>

#include <limits>

#include "common/run_error.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"

namespace simensayo {
namespace {

const RegionalSettings kComma = RegionalSettings::withDecimal(u',');

// The pattern is ignored for these values: the text is a bare "0", with no decimals and no sign,
// even for negative infinity.
TEST(PatternText, ValuesThatAreNotFiniteGiveZeroAsTheGeneralFormDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {nan, -nan, inf, -inf}) {
    char buf[kPatternTextMax];
    EXPECT_EQ(std::string(buf, formatPattern(buf, x, 0, 3, ',')), "0") << x;
    EXPECT_EQ(patternText(x, u"##.00", kComma), u"0") << x;
    EXPECT_EQ(regionalText(x, kComma), u"0") << x;
  }
}

// The largest double is about 1.7976931348623157E+308. Fifteen digits round it up to
// 1.79769313486232E+308, which no double can hold, so this text cannot be read back and the
// reading fails.
TEST(RegionalNumberText, TheLargestValueRoundsToATextBeyondTheRange) {
  const Text text = regionalText(std::numeric_limits<double>::max(), kComma);
  EXPECT_EQ(text, u"1,79769313486232E+308");
  EXPECT_THROW(regionalReading(text, kComma), RunError);
}

}  // namespace
}  // namespace simensayo
