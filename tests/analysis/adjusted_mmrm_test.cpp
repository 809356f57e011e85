// The MMRM of the change from baseline adjusted for the baseline against R:
// nlme::gls(cambio ~ basal * factor(visita) + grupo * factor(visita)) with
// an unstructured covariance of the later visits, on the fixtures of
// tests/fixtures/analysis/make_adjusted_mmrm_fixtures.R (monotone dropout,
// intermittent gaps, patients without the baseline or with it alone; 2 and
// 3 groups, 2 to 5 visits), at the exact optimum of a dense REML; Kenward-Roger
// and Satterthwaite from R's dense matrices; and what the frame leaves out.

#include "analysis/adjusted_mmrm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "analysis/mmrm_criterion.h"
#include "analysis/mmrm_frame.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::number;

// Checks the adjusted MMRM from fixture files through to the finished fit. The CSV tables hold R's
// figures, keyed by data file and replicate; the helpers read a row, load the replicate it names
// and pass it to analyseReplicate, whose coefficients, comparisons and F test are then matched to
// the rows by name. Two further tests work below that level, one on the criterion's derivatives
// and one on hand-made patients that the frame must drop or refuse. Counts of matched rows keep a
// missing fixture from passing as success.
ReplicateData fixtureReplicate(const std::string& file, int replica, int visits) {
  std::vector<double> times;
  // Times run from 0, so 5 visits give 0, 1, 2, 3, 4 and visit v stands at time v - 1, as in the
  // observations made by hand further down.
  for (int v = 0; v < visits; ++v) times.push_back(v);
  std::ifstream in(testing::analysisFixture(file + ".txt"), std::ios::binary);
  ReplicateData wanted;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    // Only the wanted replicate is moved out. If none has that number the result stays empty and
    // no error is raised here.
    if (r == replica) wanted = std::move(d);
  });
  return wanted;
}

// The tolerance is relative: 6 digits of an expected 250 allow 0.00025. An expected value of
// exactly 0 allows no difference at all.
void expectDigits(double got, double expected, double digits, const std::string& what) {
  EXPECT_NEAR(got, expected, std::pow(10.0, -digits) * std::fabs(expected)) << what;
}

// A name other than the two tested gives the classical rule; "classical" itself gets there that
// way, and so would a misspelt name.
DfRule ruleNamed(const std::string& name) {
  if (name == "Satterthwaite") return DfRule::Satterthwaite;
  if (name == "Kenward-Roger") return DfRule::KenwardRoger;
  return DfRule::Classical;
}

// One row of the fits table. The rows are built by position, and three neighbouring fields are
// ints, so reordering them would still compile but mix up the figures.
struct FixtureFit {
  std::string file;
  int replica, groups, visits;
  long patients, observations;
  double glsLogLik, logLik;
};

std::vector<FixtureFit> fixtureFits() {
  std::vector<FixtureFit> out;
  for (const auto& r : testing::readFixtureCsv("adjusted_mmrm_fits.csv"))
    out.push_back({r.at("file"), std::stoi(r.at("replica")), std::stoi(r.at("groups")), std::stoi(r.at("visits")),
                   std::stol(r.at("patients")), std::stol(r.at("observations")), number(r.at("gls_loglik")),
                   number(r.at("loglik"))});
  return out;
}

// Every coefficient as R names it, the patients and lines kept, and the
// REML log-likelihood, to 6 significant digits at the exact optimum (and the
// log-likelihood never below gls's).
TEST(AdjustedMmrm, AgreesWithGls) {
  const auto fits = fixtureFits();
  // readFixtureCsv gives no rows for a file it cannot open; without this count the loop would then
  // pass with nothing checked.
  ASSERT_EQ(fits.size(), 5u);
  const auto rows = testing::readFixtureCsv("adjusted_mmrm_fixed.csv");
  for (const FixtureFit& f : fits) {
    SCOPED_TRACE(f.file + " " + std::to_string(f.replica));
    const ReplicateData data = fixtureReplicate(f.file, f.replica, f.visits);
    const AnalysisFit fit = analyseReplicate(data, f.groups, AnalysisModel::AdjustedMmrm, DfRule::Classical);
    ASSERT_EQ(fit.status, FitStatus::Converged) << fit.reason;
    EXPECT_EQ(fit.patients, f.patients);
    EXPECT_EQ(fit.observations, f.observations);
    // A REML maximum cannot lie below the value gls reached. The slack covers rounding only: for a
    // log-likelihood of -250 it is 2.5e-8.
    EXPECT_GE(fit.logLikelihoodReml, f.glsLogLik - 1e-10 * std::fabs(f.glsLogLik));
    expectDigits(fit.logLikelihoodReml, f.logLik, 9, "log-likelihood");
    size_t matched = 0;
    for (const auto& r : rows) {
      if (r.at("file") != f.file || std::stoi(r.at("replica")) != f.replica) continue;
      ++matched;
      // Found by name, so the order of the coefficients in the fit does not matter.
      const auto it = std::find_if(fit.fixed.begin(), fit.fixed.end(),
                                   [&](const Coefficient& c) { return c.name == r.at("term"); });
      ASSERT_NE(it, fit.fixed.end()) << r.at("term");
      const double se = number(r.at("se")), estimate = number(r.at("estimate"));
      // Scaled by the larger of the standard error and the estimate, so a coefficient near zero is
      // not held to its own tiny size: 0.001 with an error of 0.5 may differ by 5e-7.
      EXPECT_NEAR(it->estimate, estimate, 1e-6 * std::max(se, std::fabs(estimate))) << it->name;
      expectDigits(it->standardError, se, 6, it->name + " se");
      EXPECT_NEAR(it->estimate, number(r.at("gls_estimate")), 1e-3 * se) << it->name;
      expectDigits(it->standardError, number(r.at("gls_se")), 4, it->name + " gls's se");
    }
    // The loop goes from R's rows to the fit; equal counts also catch a coefficient of the fit
    // that R does not have.
    EXPECT_EQ(matched, fit.fixed.size());
  }
}

// The comparisons at the last visit and their F test under the three rules,
// to 6 significant digits.
TEST(AdjustedMmrm, ComparisonsAndFTestUnderEachRule) {
  const auto comparisons = testing::readFixtureCsv("adjusted_mmrm_comparisons.csv");
  const auto tests = testing::readFixtureCsv("adjusted_mmrm_f.csv");
  size_t seen = 0;
  for (const FixtureFit& f : fixtureFits())
    for (const char* rule : {"classical", "Kenward-Roger", "Satterthwaite"}) {
      SCOPED_TRACE(f.file + " " + std::to_string(f.replica) + " " + rule);
      const ReplicateData data = fixtureReplicate(f.file, f.replica, f.visits);
      const AnalysisFit fit = analyseReplicate(data, f.groups, AnalysisModel::AdjustedMmrm, ruleNamed(rule));
      ASSERT_EQ(fit.comparisons.size(), static_cast<size_t>(f.groups - 1));
      for (const auto& r : comparisons) {
        if (r.at("file") != f.file || std::stoi(r.at("replica")) != f.replica || r.at("rule") != rule) continue;
        ++seen;
        // Group 1 is the reference, so the comparisons start at group 2: group 3 is at index 1.
        const Coefficient& c = fit.comparisons[std::stoi(r.at("group")) - 2];
        EXPECT_EQ(c.name, "grupo" + r.at("group") + " (visita " + std::to_string(f.visits) + ")");
        EXPECT_NEAR(c.estimate, number(r.at("estimate")), 1e-6 * number(r.at("se"))) << c.name;
        expectDigits(c.standardError, number(r.at("se")), 6, c.name + " se");
        expectDigits(c.df, number(r.at("df")), 6, c.name + " df");
        expectDigits(c.p, number(r.at("p")), 6, c.name + " p");
      }
      for (const auto& t : tests) {
        if (t.at("file") != f.file || std::stoi(t.at("replica")) != f.replica || t.at("rule") != rule) continue;
        ++seen;
        expectDigits(fit.global.f, number(t.at("F")), 6, "F");
        EXPECT_EQ(fit.global.numDf, number(t.at("num_df")));
        expectDigits(fit.global.denDf, number(t.at("den_df")), 6, "F's df");
        expectDigits(fit.global.p, number(t.at("p")), 6, "F's p");
      }
    }
  // The five fits hold four with 2 groups and one with 3, so 4 x 1 + 2 = 6 comparisons, and 21
  // rows in all.
  EXPECT_EQ(seen, 3u * 6 + 3u);  // 6 comparisons under 3 rules, the F test of 3 groups
}

// At an earlier visit the comparison is R's grupo2 + factor(visita)k:grupo2
// (grupo2 alone at the first later visit), for the adjusted MMRM and the
// MMRM alike; at the last visit it is the fit's own; a visit the fit has
// not (the adjusted MMRM's baseline) is a fit that failed, saying why.
TEST(AdjustedMmrm, ComparesAtAnyLaterVisit) {
  const auto rows = testing::readFixtureCsv("adjusted_mmrm_fixed.csv");
  auto coefficient = [&](int replica, const std::string& term) {
    for (const auto& r : rows)
      if (r.at("file") == "adjusted_dropout" && std::stoi(r.at("replica")) == replica && r.at("term") == term)
        return number(r.at("estimate"));
    // Records the failure and goes on; the 0 only lets the lambda return.
    ADD_FAILURE() << term;
    return 0.0;
  };
  const ReplicateData data = fixtureReplicate("adjusted_dropout", 2, 5);
  const AnalysisFit last = analyseReplicate(data, 2, {AnalysisModel::AdjustedMmrm, DfRule::KenwardRoger});
  for (int visit = 2; visit <= 5; ++visit) {
    SCOPED_TRACE(visit);
    const AnalysisFit at = analyseReplicate(data, 2, {AnalysisModel::AdjustedMmrm, DfRule::KenwardRoger}, visit);
    ASSERT_EQ(at.status, FitStatus::Converged) << at.reason;
    const Coefficient& c = at.comparisons.at(0);
    EXPECT_EQ(c.name, "grupo2 (visita " + std::to_string(visit) + ")");
    // Visit 2 is the reference level and has no interaction term; visit 4, for example, adds
    // factor(visita)4:grupo2 to grupo2.
    const double expected = coefficient(2, "grupo2") +
                            (visit > 2 ? coefficient(2, "factor(visita)" + std::to_string(visit) + ":grupo2") : 0.0);
    EXPECT_NEAR(c.estimate, expected, 1e-6 * c.standardError);
    EXPECT_GT(c.df, 0);
    if (visit == 5) {
      // Exact equality, since naming the last visit must give the very same result as naming none.
      EXPECT_EQ(c.estimate, last.comparisons[0].estimate);
      EXPECT_EQ(c.standardError, last.comparisons[0].standardError);
      EXPECT_EQ(c.df, last.comparisons[0].df);
    }
  }
  const AnalysisFit baseline = analyseReplicate(data, 2, {AnalysisModel::AdjustedMmrm, DfRule::KenwardRoger}, 1);
  EXPECT_EQ(baseline.status, FitStatus::NotConverged);
  EXPECT_EQ(baseline.reason, "el análisis no compara en la visita 1");
  EXPECT_TRUE(std::isnan(baseline.comparisons.at(0).estimate));
  // The plain MMRM keeps the baseline among its responses, so visit 1 can be compared here.
  const AnalysisFit mmrm = analyseReplicate(data, 2, {AnalysisModel::Mmrm, DfRule::Classical}, 1);
  ASSERT_EQ(mmrm.status, FitStatus::Converged) << mmrm.reason;
  EXPECT_EQ(mmrm.comparisons.at(0).name, "grupo2 (visita 1)");
  const AnalysisFit slopes = analyseReplicate(data, 2, {AnalysisModel::RandomSlopes, DfRule::Classical}, 3);
  EXPECT_EQ(slopes.status, FitStatus::NotConverged);
}

// The criterion's exact gradient and Hessian with the baseline a covariate,
// against central differences of its value.
TEST(AdjustedMmrm, CriterionDerivativesWithACovariate) {
  const ReplicateData data = fixtureReplicate("adjusted_three", 1, 4);
  const MmrmFrame frame = mmrmChangeFrame(data, 3);
  ASSERT_TRUE(frame.problem.empty()) << frame.problem;
  ASSERT_EQ(frame.design.covariates, 1);
  const MmrmCriterion criterion(frame);
  // Four visits leave three changes from baseline, hence a 3 by 3 covariance with 6 distinct
  // entries.
  Eigen::MatrixXd sigma(3, 3);
  sigma << 2.0, 0.8, 0.5, 0.8, 2.5, 1.1, 0.5, 1.1, 3.0;
  MmrmCriterion::State s;
  ASSERT_TRUE(criterion.evaluateCovariance(sigma, 2, s));
  const int K = criterion.parameters();
  auto at = [&](int k, double h) {
    Eigen::MatrixXd moved = sigma;
    // Turns parameter k into a cell of the lower triangle, counted row by row: k = 4 stops at a =
    // 2, and b = 4 - 3 = 1.
    int a = 0;
    while ((a + 1) * (a + 2) / 2 <= k) ++a;
    const int b = k - a * (a + 1) / 2;
    moved(a, b) += h;
    // An off-diagonal covariance is one parameter in two cells; moving just one would leave the
    // matrix asymmetric.
    if (a != b) moved(b, a) += h;
    MmrmCriterion::State t;
    EXPECT_TRUE(criterion.evaluateCovariance(moved, 1, t));
    return t;
  };
  const double h = 1e-5;
  for (int k = 0; k < K; ++k) {
    const MmrmCriterion::State up = at(k, h), down = at(k, -h);
    EXPECT_NEAR(s.gradient[k], (up.value - down.value) / (2 * h), 1e-6 * (1 + std::fabs(s.gradient[k]))) << k;
    // The Hessian is checked against differences of the gradient, itself checked just above, which
    // loses less to rounding than differencing the value twice.
    for (int l = 0; l < K; ++l)
      EXPECT_NEAR(s.hessian(k, l), (up.gradient[l] - down.gradient[l]) / (2 * h), 1e-5 * (1 + s.hessian.norm()))
          << k << " " << l;
  }
}

Observation at(int visit, double value) { return {static_cast<double>(visit - 1), value, visit}; }

// Who the frame leaves out, and the replicates it cannot fit.
TEST(AdjustedMmrm, TheFrameLeavesOutPatientsWithoutBothAndSaysWhy) {
  ReplicateData data;
  for (int g = 1; g <= 2; ++g)
    for (int i = 0; i < 4; ++i) data.push_back({g, {at(1, 10 + i + g), at(2, 11 + 0.5 * i * i - g), at(3, 9 + i * g)}});
  ReplicateData more = data;
  more.push_back({1, {at(2, 4), at(3, 5)}});  // no baseline
  more.push_back({2, {at(1, 7)}});            // the baseline alone
  const MmrmFrame a = mmrmChangeFrame(data, 2), b = mmrmChangeFrame(more, 2);
  ASSERT_TRUE(a.problem.empty()) << a.problem;
  ASSERT_TRUE(b.problem.empty()) << b.problem;
  EXPECT_EQ(b.patients, 8);
  // Eight patients with two changes each; the baseline is a covariate and not counted as an
  // observation.
  EXPECT_EQ(b.observations, 16);
  EXPECT_EQ(b.visitNumbers, (std::vector<int>{2, 3}));
  // Two groups by two visits give four means, plus one baseline slope for each visit.
  EXPECT_EQ(b.design.parameters(), 2 * 2 + 2);
  const AnalysisFit fa = analyseReplicate(data, 2, AnalysisModel::AdjustedMmrm, DfRule::KenwardRoger);
  const AnalysisFit fb = analyseReplicate(more, 2, AnalysisModel::AdjustedMmrm, DfRule::KenwardRoger);
  ASSERT_EQ(fa.status, FitStatus::Converged) << fa.reason;
  // Exact equality shows that the two patients left out do not touch the fit, not even through
  // rounding.
  EXPECT_EQ(fb.comparisons[0].estimate, fa.comparisons[0].estimate);
  EXPECT_EQ(fb.comparisons[0].standardError, fa.comparisons[0].standardError);

  struct Case {
    const char* what;
    ReplicateData data;
    const char* reason;
  };
  ReplicateData flat = data;
  // With one baseline value for everybody, its slope cannot be told apart from the visit means.
  for (PatientSeries& p : flat) p.visits[0].value = 3;
  ReplicateData onlyLater;
  for (const PatientSeries& p : data) onlyLater.push_back({p.group, {p.visits[1], p.visits[2]}});
  ReplicateData oneGroup;
  for (const PatientSeries& p : data)
    if (p.group == 1) oneGroup.push_back(p);
  const Case cases[] = {
      {"no baseline", onlyLater, "ningún paciente tiene el basal y una visita posterior"},
      {"the same baseline", flat, "el basal es el mismo en todos los pacientes"},
      {"a group without patients", oneGroup, "el grupo 2 no tiene datos"},
      {"nothing", {}, "ningún paciente tiene el basal y una visita posterior"},
  };
  for (const Case& c : cases) {
    const AnalysisFit fit = analyseReplicate(c.data, 2, AnalysisModel::AdjustedMmrm, DfRule::KenwardRoger);
    EXPECT_EQ(fit.status, FitStatus::NotConverged) << c.what;
    // Looks for the text inside the reason, so the message may say more around it.
    EXPECT_NE(fit.reason.find(c.reason), std::string::npos) << c.what << ": " << fit.reason;
  }
}

}  // namespace
}  // namespace simensayo
