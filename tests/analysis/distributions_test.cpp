#include "analysis/distributions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/fixture_csv.h"

namespace simensayo {
namespace {

using testing::number;

// R's pt and pf over a grid of arguments and degrees of freedom, down to
// tails of 1e-300 and beyond. R's own figures are exact to the last digits
// there (checked against 40-digit arithmetic for some).
TEST(TailProbabilities, AgreeWithRToTwelveDigits) {
  const auto rows = testing::readFixtureCsv("tail_probabilities.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    const double x = number(r.at("x")), d1 = number(r.at("df1")), expected = number(r.at("p"));
    const double got = r.at("kind") == "t" ? studentTwoSidedP(x, d1) : snedecorUpperP(x, d1, number(r.at("df2")));
    if (expected < 1e-300) {
      EXPECT_LT(got, 1e-290) << r.at("kind") << " x=" << x << " df=" << d1;
      continue;
    }
    // Past 1e4 degrees of freedom the continued fraction keeps a little less.
    const double tolerance = std::max(d1, number(r.at("df2"))) > 1e4 ? 1e-11 : 1e-12;
    EXPECT_NEAR(got / expected, 1.0, tolerance)
        << r.at("kind") << " x=" << x << " df1=" << d1 << " df2=" << r.at("df2");
  }
}

TEST(TailProbabilities, EdgesOfTheirDomain) {
  EXPECT_EQ(studentTwoSidedP(0.0, 5), 1.0);
  EXPECT_EQ(studentTwoSidedP(INFINITY, 5), 0.0);
  EXPECT_TRUE(std::isnan(studentTwoSidedP(NAN, 5)));
  EXPECT_TRUE(std::isnan(studentTwoSidedP(1.0, 0)));
  EXPECT_EQ(snedecorUpperP(0.0, 2, 10), 1.0);
  EXPECT_EQ(snedecorUpperP(-1.0, 2, 10), 1.0);
  EXPECT_TRUE(std::isnan(snedecorUpperP(1.0, 2, -1)));
  // With one numerator degree of freedom F is t squared.
  EXPECT_NEAR(snedecorUpperP(2.3 * 2.3, 1, 17) / studentTwoSidedP(2.3, 17), 1.0, 1e-13);
  // Both tails of the incomplete beta add to one.
  EXPECT_NEAR(regularizedBeta(0.3, 0.7, 2.5, 4) + regularizedBetaComplement(0.3, 0.7, 2.5, 4), 1.0, 1e-15);
}

}  // namespace
}  // namespace simensayo
