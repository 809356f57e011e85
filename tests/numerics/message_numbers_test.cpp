/*
 * Checks that numbers inside messages follow the separators of the run in progress. A
 * MessageSeparators object sets them for its scope, and the comma form returns when it ends. The
 * tests go from the formatting functions, through failure descriptions raised deep in a conversion
 * or generator, to a whole run that takes its settings from the environment.
 */
#include "numerics/message_numbers.h"

#include <gtest/gtest.h>

#include "common/run_error.h"
#include "effects/correlated_normals.h"
#include "effects/dispersion_matrix.h"
#include "numerics/leading_number.h"
#include "numerics/tolerant_reading.h"
#include "support/fakes.h"
#include "viral_load/run.h"
#include "viral_load/viral_load_binding.h"

namespace simensayo {
namespace {

constexpr RegionalSettings kPoint = RegionalSettings::withDecimal(u'.');
constexpr RegionalSettings kComma = RegionalSettings::withDecimal(u',');

// Whole numbers are grouped in threes, but numbers with decimals are not: 1234.25 keeps its four
// integer digits together.
TEST(MessageNumbers, CarryTheSeparatorsOfTheRunningRun) {
  struct Case {
    RegionalSettings regional;
    int64_t whole;
    const char16_t* wholeText;
    double number;
    const char16_t* numberText;
  } cases[] = {
      {kComma, -32768, u"-32.768", -0.5, u"-0,5"},
      {kPoint, -32768, u"-32,768", -0.5, u"-0.5"},
      {kPoint, 32767, u"32,767", 1234.25, u"1234.25"},
      {kPoint, 999, u"999", 1e20, u"1E+20"},
      {kPoint, -1000000, u"-1,000,000", -2.5e-7, u"-2.5E-07"},
      {kComma, 0, u"0", 0.0, u"0"},
  };
  for (const Case& c : cases) {
    MessageSeparators scope(c.regional);
    EXPECT_EQ(messageWhole(c.whole), Text(c.wholeText));
    EXPECT_EQ(messageNumber(c.number), Text(c.numberText));
  }
  // Outside a run, the comma form.
  EXPECT_EQ(messageWhole(32767), Text(u"32.767"));
}

// Returns the failure's description. The fallback text matters to searches in the result: it
// contains none of the expected fragments, so a missing failure is noticed.
Text failureOf(void (*body)()) {
  try {
    body();
  } catch (const RunError& e) {
    return e.description();
  }
  return u"(no failure)";
}

TEST(MessageNumbers, FailuresOfConversionsAndTheGeneratorUseThem) {
  MessageSeparators scope(kPoint);
  // The message quotes the limit of 32767, not the 40000 characters given, and the number is
  // grouped with the point settings' comma.
  EXPECT_EQ(failureOf([] { mValorNumeric(Text(40000, u'1')); }),
            Text(u"Desbordamiento: el texto tiene 32,767 caracteres o más"));
  EXPECT_NE(failureOf([] {
              // A correlation of 1,5: eigenvalues 2,5 and -0,5.
              Matrix d = twoEffectDispersion(kCorrelationKind, u"1,5", u"1", u"1");
              Matrix e(3, 2);
              int16_t kind = kCorrelationKind;
              JacobiGeneratorFactory(1).create()->Generar(0, 2, 3, d, e, kind);
            }).find(u"autovalor negativo -0.5)"),
            Text::npos);
}

// No scope is opened here: the run itself must apply the environment's settings. 40000 cases
// exceed the 16-bit range, so the run returns false and shows one message quoting that range.
TEST(MessageNumbers, AViralLoadRunUnderADecimalPointShowsThem) {
  testing::FakeEnvironment fx;
  fx.regional = kPoint;
  ParametrosCargaViral p = bindViralLoad(WindowState(form1Table()));
  p.sNumCasos = u"40000";
  RunEnvironment env = fx.env();
  EXPECT_FALSE(simulateViralLoad(p, env));
  ASSERT_EQ(fx.screen.messages.size(), 1u);
  EXPECT_NE(fx.screen.messages[0].find(u"(de -32,768 a 32,767)"), Text::npos) << toUtf8(fx.screen.messages[0]);
  EXPECT_EQ(messageWhole(1000), Text(u"1.000"));  // the run's settings end with it
}

}  // namespace
}  // namespace simensayo
