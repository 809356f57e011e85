/*
 * Checks how typed texts become a dispersion matrix, and which sizes Matrix refuses. The builders
 * fill the upper triangle and put 1 on the diagonal for either kind; the kind decides only whether
 * an entry is the typed correlation or its product with two standard deviations. Texts use a
 * decimal comma.
 */
#include "effects/dispersion_matrix.h"

#include <gtest/gtest.h>

#include "common/run_error.h"

namespace simensayo {
namespace {

// The main window's default texts.
const ThreeEffectInputs kForm1Defaults{u"0,143", u"-0,261", u"-0,488", u"0,025", u"0,821", u"0,019"};

TEST(ThreeEffectDispersion, CovarianceKindMultipliesByBothStandardDeviations) {
  Matrix m = threeEffectDispersion(3, kCovarianceKind, kForm1Defaults);
  // 0.143 * 0.025 * 0.821 = 0.002935075: the first correlation times the standard deviations of
  // effects 1 and 2.
  EXPECT_NEAR(m(1, 2), 0.002935075, 1e-15);
  EXPECT_NEAR(m(1, 3), -0.000123975, 1e-15);
  EXPECT_NEAR(m(2, 3), -0.007612312, 1e-15);
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 3; ++j) {
      if (i >= 1 && i == j) {
        EXPECT_EQ(m(i, j), 1.0);
      }
      if (i == 0 || j == 0 || i > j) {
        EXPECT_EQ(m(i, j), 0.0) << i << "," << j;
      }
    }
}

// The standard deviations do not enter this kind.
TEST(ThreeEffectDispersion, CorrelationKindTakesTheTypedCorrelations) {
  Matrix m = threeEffectDispersion(3, kCorrelationKind, kForm1Defaults);
  EXPECT_DOUBLE_EQ(m(1, 2), 0.143);
  EXPECT_DOUBLE_EQ(m(1, 3), -0.261);
  EXPECT_DOUBLE_EQ(m(2, 3), -0.488);
}

TEST(ThreeEffectDispersion, AFourthEffectStaysZeroAndFewerThanThreeFail) {
  Matrix m = threeEffectDispersion(4, kCorrelationKind, kForm1Defaults);
  EXPECT_EQ(m.upperRow(), 4);
  EXPECT_EQ(m.upperColumn(), 4);
  for (int i = 0; i <= 4; ++i) {
    // Even the diagonal entry of the fourth effect is 0, not 1.
    EXPECT_EQ(m(i, 4), 0.0);
    EXPECT_EQ(m(4, i), 0.0);
  }
  // Matrix refuses -1 with the same error kind, so the message is checked to show that the
  // builder's own minimum was applied.
  for (int n : {2, 0, -1}) {
    try {
      threeEffectDispersion(n, kCorrelationKind, kForm1Defaults);
      ADD_FAILURE() << n;
    } catch (const RunError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::SubscriptOutOfRange);
      EXPECT_NE(toUtf8(e.description()).find("al menos 3"), std::string::npos);
    }
  }
}

TEST(TwoEffectDispersion, GeneralModelDefaults) {
  EXPECT_DOUBLE_EQ(twoEffectDispersion(kCorrelationKind, u"0,6", u"0,025", u"0,821")(1, 2), 0.6);
  Matrix cov = twoEffectDispersion(kCovarianceKind, u"0,6", u"0,025", u"0,821");
  // 0.6 * 0.025 * 0.821 = 0.012315.
  EXPECT_NEAR(cov(1, 2), 0.012315, 1e-15);
  EXPECT_EQ(cov(1, 1), 1.0);
  EXPECT_EQ(cov(2, 2), 1.0);
  EXPECT_EQ(cov(2, 1), 0.0);
  // Tolerant reading: a point is a group separator.
  EXPECT_DOUBLE_EQ(twoEffectDispersion(kCorrelationKind, u"0.5", u"1", u"1")(1, 2), 5.0);
}

TEST(Matrix, RefusesNegativeBoundsAndSizesBeyondTheLimit) {
  try {
    Matrix(-1, 2);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::SubscriptOutOfRange);
  }
  try {
    Matrix(2000000000, 2);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::OutOfMemory);
  }
  try {
    // Each bound is moderate, but the product is about 10^10 elements, more than 32 bits can
    // count, so the limit must hold for the product without wrapping around.
    Matrix(100000, 100000);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::OutOfMemory);
  }
}

}  // namespace
}  // namespace simensayo
