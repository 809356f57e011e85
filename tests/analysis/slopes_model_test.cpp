#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::number;

std::vector<double> timesOf(const std::string& text) {
  std::vector<double> times;
  std::stringstream ss(text);
  std::string t;
  while (std::getline(ss, t, ';')) times.push_back(number(t));
  return times;
}

std::map<int, ReplicateData> readFixtureData(const std::string& file, const std::vector<double>& times) {
  std::ifstream in(testing::analysisFixture(file + ".txt"), std::ios::binary);
  std::map<int, ReplicateData> replicates;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) { replicates[r] = std::move(d); });
  return replicates;
}

// Six significant digits; an estimate near zero is measured against its
// standard error, which is what its digits mean.
void expectSixDigits(double got, double expected, double scale, const std::string& what) {
  EXPECT_NEAR(got, expected, 1e-6 * std::max(std::fabs(expected), scale)) << what;
}

// A p-value's digits, or below 1e-10 (where a change of 1e-9 in t moves p by
// 1e-5) its logarithm's.
void expectSameP(double got, double expected, double relative, const std::string& what) {
  if (expected > 1e-10) EXPECT_NEAR(got, expected, relative * expected) << what;
  else EXPECT_NEAR(std::log(got), std::log(expected), relative * std::fabs(std::log(expected))) << what;
}

const Coefficient& coefficientNamed(const AnalysisFit& fit, const std::string& name) {
  const auto it =
      std::find_if(fit.fixed.begin(), fit.fixed.end(), [&](const Coefficient& k) { return k.name == name; });
  if (it == fit.fixed.end()) throw std::out_of_range("no coefficient " + name);
  return *it;
}

AnalysisFit fitFixture(const std::map<std::string, std::string>& f) {
  const auto data = readFixtureData(f.at("file"), timesOf(f.at("times")));
  return analyseReplicate(data.at(std::stoi(f.at("replica"))), std::stoi(f.at("groups")), AnalysisModel::RandomSlopes,
                          DfRule::Classical);
}

PatientSeries patient(int group, std::vector<Observation> visits) { return {group, std::move(visits)}; }

bool sameReplicate(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  return a.at("file") == b.at("file") && a.at("replica") == b.at("replica");
}

// Every fixture replicate (balanced, unbalanced, dropouts, 2 and 3 groups, a
// boundary) against the REML optimum as lme4 finds it with a tight tolerance,
// with nlme's degrees of freedom: six significant digits throughout.
TEST(SlopesModel, ReachesTheOptimumToSixDigits) {
  const auto fits = testing::readFixtureCsv("nlme_fits.csv");
  const auto exact = testing::readFixtureCsv("exact_fits.csv");
  const auto fixed = testing::readFixtureCsv("exact_fixed.csv");
  ASSERT_EQ(fits.size(), 6u);
  ASSERT_EQ(exact.size(), fits.size());
  for (size_t i = 0; i < fits.size(); ++i) {
    const auto& e = exact[i];
    ASSERT_TRUE(sameReplicate(fits[i], e));
    SCOPED_TRACE(e.at("file") + " replicate " + e.at("replica"));
    const AnalysisFit fit = fitFixture(fits[i]);
    const bool boundary = e.at("singular") == "1";
    EXPECT_EQ(fit.status, boundary ? FitStatus::Boundary : FitStatus::Converged);
    const double logLik = number(e.at("loglik"));
    EXPECT_GE(fit.logLikelihoodReml, logLik - 1e-9 * std::fabs(logLik));
    expectSixDigits(fit.logLikelihoodReml, logLik, 0, "logLik");
    if (!boundary) {
      expectSixDigits(fit.variance[0].value, number(e.at("sd_intercept")), 0, "sd intercept");
      expectSixDigits(fit.variance[1].value, number(e.at("sd_slope")), 0, "sd slope");
      expectSixDigits(fit.variance[2].value, number(e.at("correlation")), 1, "correlation");
    }
    expectSixDigits(fit.variance[3].value, number(e.at("sd_residual")), 0, "sd residual");
    expectSixDigits(fit.global.f, number(e.at("F")), 0, "F");
    EXPECT_EQ(fit.global.numDf, number(e.at("num_df")));
    EXPECT_EQ(fit.global.denDf, number(e.at("den_df")));
    expectSameP(fit.global.p, number(e.at("p_F")), 1e-6, "p of F");
    size_t matched = 0;
    for (const auto& c : fixed) {
      if (!sameReplicate(c, e)) continue;
      ++matched;
      const Coefficient& k = coefficientNamed(fit, c.at("term"));
      const double se = number(c.at("se"));
      expectSixDigits(k.estimate, number(c.at("estimate")), se, k.name + " estimate");
      expectSixDigits(k.standardError, se, 0, k.name + " se");
      EXPECT_EQ(k.df, number(c.at("df"))) << k.name;
      expectSixDigits(k.t, number(c.at("t")), 1, k.name + " t");
      expectSameP(k.p, number(c.at("p")), 1e-6, k.name + " p");
    }
    EXPECT_EQ(matched, fit.fixed.size());
    ASSERT_EQ(fit.comparisons.size(), fit.fixed.size() / 2 - 1);
    EXPECT_EQ(fit.comparisons[0].name, "grupo2:tiempo");
  }
}

// Against nlme::lme with its defaults: the same estimates and degrees of
// freedom, an optimum never lower than nlme's, and standard errors, t, p and F
// as close as nlme's own stopping point allows (it stops a few 1e-6 short).
// On the boundary nlme does not converge; only its log-likelihood counts.
TEST(SlopesModel, AgreesWithNlme) {
  const auto fits = testing::readFixtureCsv("nlme_fits.csv");
  const auto fixed = testing::readFixtureCsv("nlme_fixed.csv");
  for (const auto& f : fits) {
    SCOPED_TRACE(f.at("file") + " replicate " + f.at("replica"));
    const AnalysisFit fit = fitFixture(f);
    const double nlmeLogLik = number(f.at("loglik"));
    EXPECT_GE(fit.logLikelihoodReml, nlmeLogLik - 1e-12 * std::fabs(nlmeLogLik));
    EXPECT_GE(fit.logLikelihoodReml, number(f.at("lme4_loglik")) - 1e-12 * std::fabs(nlmeLogLik));
    if (f.at("nlme_converged") != "1") {
      EXPECT_EQ(fit.status, FitStatus::Boundary);
      continue;
    }
    EXPECT_NEAR(fit.logLikelihoodReml, nlmeLogLik, 1e-8 * std::fabs(nlmeLogLik));
    EXPECT_EQ(fit.global.denDf, number(f.at("den_df")));
    EXPECT_NEAR(fit.global.f, number(f.at("F")), 1e-4 * number(f.at("F")));
    for (const auto& c : fixed) {
      if (!sameReplicate(c, f)) continue;
      const Coefficient& k = coefficientNamed(fit, c.at("term"));
      const double se = number(c.at("se"));
      expectSixDigits(k.estimate, number(c.at("estimate")), se, k.name + " estimate");
      EXPECT_EQ(k.df, number(c.at("df"))) << k.name;
      EXPECT_NEAR(k.standardError, se, 1e-4 * se) << k.name;
      expectSameP(k.p, number(c.at("p")), 1e-4, k.name + " p");
    }
  }
}

// Replicates the program wrote whose likelihood is flat to 1e-7 near the
// boundary (a search used to give up on them): a fit on or off the boundary,
// never below R's optimum (nlme and lme4 both stop a little short here, nlme
// by up to 1e-7 of the log-likelihood), the estimates lme4's to 1e-4 of
// their standard error and nlme's to 1e-3, the standard errors both to the
// fourth digit, the digits in which R's two optima differ.
TEST(SlopesModel, FitsTheFlatValleysNearTheBoundary) {
  const auto rows = testing::readFixtureCsv("valley_fits.csv");
  ASSERT_EQ(rows.size(), 12u);
  for (size_t i = 0; i < rows.size(); i += 4) {
    const auto& f = rows[i];
    SCOPED_TRACE(f.at("file") + " replicate " + f.at("replica"));
    const AnalysisFit fit = fitFixture(f);
    EXPECT_TRUE(fit.status == FitStatus::Boundary || fit.status == FitStatus::Converged)
        << statusWord(fit.status) << ": " << fit.reason;
    const double rBest = std::max(number(f.at("nlme_loglik")), number(f.at("lme4_loglik")));
    EXPECT_GE(fit.logLikelihoodReml, rBest - 1e-9 * std::fabs(rBest));
    for (size_t k = i; k < i + 4; ++k) {
      const auto& c = rows[k];
      const Coefficient& got = coefficientNamed(fit, c.at("term"));
      const double se = number(c.at("nlme_se"));
      EXPECT_NEAR(got.estimate, number(c.at("lme4_estimate")), 1e-4 * se) << got.name;
      EXPECT_NEAR(got.estimate, number(c.at("nlme_estimate")), 1e-3 * se) << got.name;
      EXPECT_NEAR(got.standardError, number(c.at("lme4_se")), 1e-3 * se) << got.name;
      EXPECT_NEAR(got.standardError, se, 1e-3 * se) << got.name;
    }
  }
}

// Two visits per patient: a random intercept and slope cannot be told from
// the error, but each patient's 2 x 2 covariance can, and with it the fixed
// effects: those of the unstructured covariance (R's gls), with the
// between/within degrees of freedom, and p-values that count.
TEST(SlopesModel, TwoVisitsPerPatientAreNotIdentifiableButTheirFixedEffectsAre) {
  const auto data = readFixtureData("two_visits", {0, 3});
  const AnalysisFit fit = analyseReplicate(data.at(1), 2, AnalysisModel::RandomSlopes, DfRule::Classical);
  EXPECT_EQ(fit.status, FitStatus::NotIdentifiable);
  EXPECT_STREQ(statusWord(fit.status), "no_identificable");
  EXPECT_TRUE(hasEstimates(fit.status));
  EXPECT_NE(fit.reason.find("2 visitas por paciente"), std::string::npos) << fit.reason;
  for (double v : {fit.variance[0].value, fit.variance[1].value, fit.variance[2].value, fit.variance[3].value})
    EXPECT_TRUE(std::isnan(v));
  const auto expected = testing::readFixtureCsv("two_visits_fixed.csv");
  ASSERT_EQ(expected.size(), 4u);
  expectSixDigits(fit.logLikelihoodReml, number(expected[0].at("loglik")), 0, "logLik");
  for (const auto& c : expected) {
    const Coefficient& k = coefficientNamed(fit, c.at("term"));
    const double se = number(c.at("se"));
    expectSixDigits(k.estimate, number(c.at("estimate")), se, k.name + " estimate");
    expectSixDigits(k.standardError, se, 0, k.name + " se");
    EXPECT_EQ(k.df, number(c.at("df"))) << k.name;
    EXPECT_TRUE(std::isfinite(k.p)) << k.name;
  }
  EXPECT_TRUE(std::isfinite(fit.global.p));
}

// One patient per group: the REML likelihood does not depend on the random
// effects' covariance at all, so a standard error would be wherever the
// search stopped. No estimate, and the reason.
TEST(SlopesModel, OnePatientPerGroupHasNoStandardErrors) {
  std::vector<PatientSeries> data;
  for (int g = 1; g <= 3; ++g) data.push_back(patient(g, {{0, 1.0 + g}, {1, 2.5}, {3, 2.0 + 0.7 * g}, {6, 4.1}}));
  const AnalysisFit fit = analyseReplicate(data, 3, AnalysisModel::RandomSlopes, DfRule::Classical);
  EXPECT_EQ(fit.status, FitStatus::NotConverged);
  EXPECT_NE(fit.reason.find("un paciente por grupo"), std::string::npos) << fit.reason;
  for (const Coefficient& d : fit.comparisons) EXPECT_TRUE(std::isnan(d.standardError));
}

// Cases the fit cannot make: each is reported, with no estimate.
TEST(SlopesModel, ReportsWhatItCannotFit) {
  const std::vector<PatientSeries> twoPatients = {patient(1, {{0, 1}, {1, 2}, {2, 2.5}}),
                                                  patient(1, {{0, 0.5}, {1, 1.8}, {2, 3.1}})};
  struct Case {
    const char* what;
    std::vector<PatientSeries> data;
    int groups;
  };
  std::vector<PatientSeries> oneTimeEach;
  for (int i = 0; i < 6; ++i) oneTimeEach.push_back(patient(1 + i % 2, {{1, 1.0 + i}, {1, 2.0 * i}}));
  std::vector<PatientSeries> exactLines;
  for (int i = 0; i < 6; ++i) exactLines.push_back(patient(1 + i % 2, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
  const Case cases[] = {
      {"a group without data", twoPatients, 2},
      {"fewer observations than fixed effects", {patient(1, {{0, 1}}), patient(2, {{1, 2}})}, 2},
      {"no time variation: no slope", oneTimeEach, 2},
      {"no residual variation", exactLines, 2},
      {"no patients", {}, 2},
      {"a group out of range", {patient(3, {{0, 1}, {1, 2}})}, 2},
  };
  for (const Case& c : cases) {
    const AnalysisFit fit = analyseReplicate(c.data, c.groups, AnalysisModel::RandomSlopes, DfRule::Classical);
    EXPECT_EQ(fit.status, FitStatus::NotConverged) << c.what;
    EXPECT_FALSE(fit.reason.empty()) << c.what;
    EXPECT_TRUE(std::isnan(fit.logLikelihoodReml)) << c.what;
    for (const Coefficient& d : fit.comparisons) EXPECT_TRUE(std::isnan(d.p)) << c.what;
    EXPECT_STREQ(statusWord(fit.status), "no");
  }
}

// Data whose patients share one slope and one intercept plus noise: the random
// effects' covariance is zero, the fit says so and still gives its estimates.
TEST(SlopesModel, EndsOnTheBoundaryCleanly) {
  std::vector<PatientSeries> data;
  // The same deviations from the line at each visit for every patient: no
  // patient differs from another of the group.
  const double noise[] = {0.3, -0.5, 0.4, -0.2};
  for (int i = 0; i < 12; ++i) {
    PatientSeries p{1 + i % 2, {}};
    for (int v = 0; v < 4; ++v) p.visits.push_back({double(v), 1.0 + 0.5 * v * (1 + i % 2) + noise[v]});
    data.push_back(p);
  }
  const AnalysisFit fit = analyseReplicate(data, 2, AnalysisModel::RandomSlopes, DfRule::Classical);
  EXPECT_EQ(fit.status, FitStatus::Boundary);
  EXPECT_STREQ(statusWord(fit.status), "frontera");
  EXPECT_TRUE(std::isfinite(fit.logLikelihoodReml));
  EXPECT_NEAR(fit.comparisons[0].estimate, 0.5, 0.2);
  EXPECT_TRUE(std::isfinite(fit.comparisons[0].p));
}

// With two groups the F test of equal slopes is the t test squared; a patient
// with no visits counts nowhere.
TEST(SlopesModel, TwoGroupsFIsTSquared) {
  const auto f = testing::readFixtureCsv("nlme_fits.csv").front();
  auto data = readFixtureData(f.at("file"), timesOf(f.at("times"))).at(1);
  data.push_back(PatientSeries{2, {}});
  const AnalysisFit fit = analyseReplicate(data, 2, AnalysisModel::RandomSlopes, DfRule::Classical);
  const Coefficient& d = fit.comparisons.at(0);
  EXPECT_NEAR(fit.global.f, d.t * d.t, 1e-9 * fit.global.f);
  EXPECT_NEAR(fit.global.p, d.p, 1e-12);
  EXPECT_EQ(fit.patients, 16);
}

}  // namespace
}  // namespace simensayo

namespace simensayo {
namespace {

// Values with no error (every patient on a line of its own) leave the REML
// likelihood unbounded: a fit that cannot converge says so, not only that
// its search stopped.
TEST(SlopesModel, ValuesWithoutErrorSayWhyTheFitDoesNotConverge) {
  ReplicateData data;
  for (int g = 1; g <= 2; ++g)
    for (int i = 0; i < 8; ++i) {
      PatientSeries p{g, {}};
      for (int v = 0; v < 4; ++v) p.visits.push_back({double(v), 18 + 0.5 * i + (g == 2 ? 1.0 : 0.5) * v, v + 1});
      data.push_back(p);
    }
  const AnalysisFit fit = analyseReplicate(data, 2, AnalysisModel::RandomSlopes, DfRule::Classical);
  EXPECT_EQ(statusWord(fit.status), std::string("no"));
  EXPECT_EQ(fit.reason,
            "los valores de cada paciente están sobre una recta exacta (un error de sd 0): la varianza residual "
            "es 0 y la verosimilitud crece sin límite");
}

}  // namespace
}  // namespace simensayo
