// The small-sample degrees-of-freedom rules on the slopes model against R:
// Satterthwaite as lmerTest computes it, Kenward-Roger as pbkrtest does, at
// the exact REML optimum of the fixtures (tests/fixtures/analysis/make_fixtures.R).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::number;

// Runs through the whole fixture file and keeps the one replicate whose number matches. The visit
// times come from the table here, so a new fixture needs its row: `times.at` throws on an unknown
// name.
ReplicateData fixtureReplicate(const std::string& file, int replica) {
  const std::map<std::string, std::vector<double>> times = {{"balanced", {0, 1, 3, 6, 9}},
                                                            {"unbalanced3", {0, 1, 3, 6, 9, 12}},
                                                            {"dropouts", {0, 1, 3, 6, 9, 12}},
                                                            {"dropouts3", {0, 1, 3, 6, 9, 12}},
                                                            {"boundary", {0, 1, 3}}};
  std::ifstream in(testing::analysisFixture(file + ".txt"), std::ios::binary);
  ReplicateData wanted;
  readGeneralModelData(in, times.at(file), [&](int r, ReplicateData&& d) {
    // Without a match `wanted` stays as it was default-constructed, and no error is raised here.
    if (r == replica) wanted = std::move(d);
  });
  return wanted;
}

// A file not named here counts as 2 groups, so a new fixture with 3 must be added.
int groupsOf(const std::string& file) { return file == "unbalanced3" || file == "dropouts3" ? 3 : 2; }

// Whatever is not exactly "Satterthwaite" becomes Kenward-Roger, a misspelt rule included.
DfRule ruleNamed(const std::string& name) {
  return name == "Satterthwaite" ? DfRule::Satterthwaite : DfRule::KenwardRoger;
}

// The tolerance is relative: 4 digits of an expected 12.5 allow 0.00125. An expected 0 allows
// nothing, so it would demand equality.
void expectDigits(double got, double expected, double digits, const std::string& what) {
  EXPECT_NEAR(got, expected, std::pow(10.0, -digits) * std::fabs(expected)) << what;
}

// Every coefficient and the F test of equal slopes, both rules, on balanced,
// unbalanced, dropout and boundary fixtures with 2 and 3 groups: standard
// errors, dfs, F and p to 4 significant digits (the estimates to 6).
TEST(SmallSampleDf, AgreeWithLmerTestAndPbkrtest) {
  const auto rows = testing::readFixtureCsv("small_sample_fixed.csv");
  const auto tests = testing::readFixtureCsv("small_sample_f.csv");
  // Pins the number of cases, since an empty table would pass without running the loop once.
  ASSERT_EQ(tests.size(), 12u);
  for (const auto& t : tests) {
    const std::string what = t.at("file") + " " + t.at("replica") + " " + t.at("rule");
    SCOPED_TRACE(what);
    const ReplicateData data = fixtureReplicate(t.at("file"), std::stoi(t.at("replica")));
    const AnalysisFit fit =
        analyseReplicate(data, groupsOf(t.at("file")), AnalysisModel::RandomSlopes, ruleNamed(t.at("rule")));
    ASSERT_TRUE(hasEstimates(fit.status)) << fit.reason;
    expectDigits(fit.global.f, number(t.at("F")), 4, "F");
    EXPECT_EQ(fit.global.numDf, number(t.at("num_df")));
    expectDigits(fit.global.denDf, number(t.at("den_df")), 4, "F's df");
    expectDigits(fit.global.p, number(t.at("p")), 4, "F's p");
    size_t matched = 0;
    for (const auto& r : rows) {
      // The three keys are compared as text, so both tables must spell them alike.
      if (r.at("file") != t.at("file") || r.at("replica") != t.at("replica") || r.at("rule") != t.at("rule")) continue;
      ++matched;
      const auto it = std::find_if(fit.fixed.begin(), fit.fixed.end(),
                                   [&](const Coefficient& c) { return c.name == r.at("term"); });
      ASSERT_NE(it, fit.fixed.end()) << r.at("term");
      const double se = number(r.at("se"));
      // Scaled by the larger of the standard error and the estimate: 0.001 with a standard error
      // of 0.5 may be off by 5e-7, not by 1e-9.
      EXPECT_NEAR(it->estimate, number(r.at("estimate")), 1e-6 * std::max(se, std::fabs(number(r.at("estimate")))))
          << it->name;
      expectDigits(it->standardError, se, 4, it->name + " se");
      expectDigits(it->df, number(r.at("df")), 4, it->name + " df");
      expectDigits(it->p, number(r.at("p")), 4, it->name + " p");
    }
    // A coefficient without a reference row leaves `matched` short.
    EXPECT_EQ(matched, fit.fixed.size());
  }
}

}  // namespace
}  // namespace simensayo
