// The MMRM against R: nlme::gls with an unstructured covariance on the
// fixtures of tests/fixtures/analysis/make_mmrm_fixtures.R (balanced,
// unbalanced, intermittent and monotone dropout; 2 to 5 groups, 2 to 10
// visits), at gls's optimum and at the exact one; Kenward-Roger as pbkrtest
// computes it, Satterthwaite as lmerTest defines it, both at the exact
// optimum; and the deviance function's exact derivatives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "analysis/mmrm_criterion.h"
#include "analysis/mmrm_frame.h"
#include "analysis/mmrm_model.h"
#include "analysis/mmrm_search.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"
#include "support/seeded_normals.h"

namespace simensayo {
namespace {

using testing::number;

ReplicateData mmrmReplicate(const std::string& file, int replica, int visits) {
  std::vector<double> times;
  for (int v = 0; v < visits; ++v) times.push_back(v);
  std::ifstream in(testing::analysisFixture(file + ".txt"), std::ios::binary);
  ReplicateData wanted;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    if (r == replica) wanted = std::move(d);
  });
  return wanted;
}

void expectDigits(double got, double expected, double digits, const std::string& what) {
  EXPECT_NEAR(got, expected, std::pow(10.0, -digits) * std::fabs(expected)) << what;
}

DfRule ruleNamed(const std::string& name) {
  if (name == "Satterthwaite") return DfRule::Satterthwaite;
  if (name == "Kenward-Roger") return DfRule::KenwardRoger;
  return DfRule::Classical;
}

struct FixtureFit {
  std::string file;
  int replica, groups, visits;
  double glsLogLik, logLik;
};

std::vector<FixtureFit> fixtureFits() {
  std::vector<FixtureFit> out;
  for (const auto& r : testing::readFixtureCsv("mmrm_fits.csv"))
    out.push_back({r.at("file"), std::stoi(r.at("replica")), std::stoi(r.at("groups")), std::stoi(r.at("visits")),
                   number(r.at("gls_loglik")), number(r.at("loglik"))});
  return out;
}

// Every coefficient of grupo * factor(visita) with the classical rule, and
// the REML log-likelihood, against the exact optimum to 6 significant digits
// and against gls's own to 4 (gls stops 1e-6 to 1e-5 short of the optimum
// in the covariance, the most with 10 visits); our log-likelihood never
// below gls's.
TEST(Mmrm, AgreesWithGls) {
  const auto fits = fixtureFits();
  ASSERT_EQ(fits.size(), 7u);
  const auto rows = testing::readFixtureCsv("mmrm_fixed.csv");
  for (const FixtureFit& f : fits) {
    SCOPED_TRACE(f.file + " " + std::to_string(f.replica));
    const ReplicateData data = mmrmReplicate(f.file, f.replica, f.visits);
    const AnalysisFit fit = analyseReplicate(data, f.groups, AnalysisModel::Mmrm, DfRule::Classical);
    ASSERT_EQ(fit.status, FitStatus::Converged) << fit.reason;
    EXPECT_GE(fit.logLikelihoodReml, f.glsLogLik - 1e-12 * std::fabs(f.glsLogLik));
    expectDigits(fit.logLikelihoodReml, f.logLik, 10, "log-likelihood");
    size_t matched = 0;
    for (const auto& r : rows) {
      if (r.at("file") != f.file || std::stoi(r.at("replica")) != f.replica) continue;
      ++matched;
      const auto it = std::find_if(fit.fixed.begin(), fit.fixed.end(),
                                   [&](const Coefficient& c) { return c.name == r.at("term"); });
      ASSERT_NE(it, fit.fixed.end()) << r.at("term");
      const double se = number(r.at("se"));
      EXPECT_NEAR(it->estimate, number(r.at("estimate")), 1e-6 * std::max(se, std::fabs(number(r.at("estimate")))))
          << it->name;
      expectDigits(it->standardError, se, 6, it->name + " se");
      EXPECT_EQ(it->df, number(r.at("df"))) << it->name;
      EXPECT_NEAR(it->t, number(r.at("t")), 1e-6 * std::max(1.0, std::fabs(number(r.at("t"))))) << it->name;
      expectDigits(it->p, number(r.at("p")), 6, it->name + " p");
      EXPECT_NEAR(it->estimate, number(r.at("gls_estimate")), 1e-4 * se) << it->name;
      expectDigits(it->standardError, number(r.at("gls_se")), 4, it->name + " gls's se");
    }
    EXPECT_EQ(matched, fit.fixed.size());
    EXPECT_EQ(fit.fixed.size(), static_cast<size_t>(f.groups * f.visits));
  }
}

// The comparisons at the last visit and their F test under the three rules:
// classical, Kenward-Roger (pbkrtest's adjusted covariance and df) and
// Satterthwaite (the delta method on R's dense Hessian) to 6 significant
// digits at the exact optimum.
TEST(Mmrm, ComparisonsAndFTestUnderEachRule) {
  const auto comparisons = testing::readFixtureCsv("mmrm_comparisons.csv");
  const auto tests = testing::readFixtureCsv("mmrm_f.csv");
  for (const FixtureFit& f : fixtureFits())
    for (const char* rule : {"classical", "Kenward-Roger", "Satterthwaite"}) {
      SCOPED_TRACE(f.file + " " + std::to_string(f.replica) + " " + rule);
      const double digits = 6;
      const ReplicateData data = mmrmReplicate(f.file, f.replica, f.visits);
      const AnalysisFit fit = analyseReplicate(data, f.groups, AnalysisModel::Mmrm, ruleNamed(rule));
      ASSERT_EQ(fit.comparisons.size(), static_cast<size_t>(f.groups - 1));
      for (const auto& r : comparisons) {
        if (r.at("file") != f.file || std::stoi(r.at("replica")) != f.replica || r.at("rule") != rule) continue;
        const Coefficient& c = fit.comparisons[std::stoi(r.at("group")) - 2];
        EXPECT_EQ(c.name, "grupo" + r.at("group") + " (visita " + std::to_string(f.visits) + ")");
        EXPECT_NEAR(c.estimate, number(r.at("estimate")), 1e-6 * number(r.at("se"))) << c.name;
        expectDigits(c.standardError, number(r.at("se")), digits, c.name + " se");
        expectDigits(c.df, number(r.at("df")), digits, c.name + " df");
        expectDigits(c.p, number(r.at("p")), digits, c.name + " p");
      }
      for (const auto& t : tests) {
        if (t.at("file") != f.file || std::stoi(t.at("replica")) != f.replica || t.at("rule") != rule) continue;
        expectDigits(fit.global.f, number(t.at("F")), 6, "F");
        EXPECT_EQ(fit.global.numDf, number(t.at("num_df")));
        expectDigits(fit.global.denDf, number(t.at("den_df")), digits, "F's df");
        expectDigits(fit.global.p, number(t.at("p")), digits, "F's p");
      }
    }
}

// The public fev_data set (fixtures/analysis/fev_data.txt, where its source
// is noted): group 1 PBO, group 2 TRT, visits 1 to 4.
ReplicateData fevData() {
  std::ifstream in(testing::analysisFixture("fev_data.txt"));
  ReplicateData data;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string id, arm, value;
    fields >> id >> arm;
    PatientSeries p{arm == "TRT" ? 2 : 1, {}};
    for (int v = 1; v <= 4 && fields >> value; ++v)
      if (value != ".") p.visits.push_back({static_cast<double>(v), std::stod(value), v});
    data.push_back(std::move(p));
  }
  return data;
}

// A mean design shared by the visits: columns[0] for every cell, and
// columns[1] (if asked) for group 2's.
MmrmFrame fevFrame(bool treatment) {
  MmrmFrame frame = mmrmFrame(fevData(), 2);
  const int V = frame.visits(), p = treatment ? 2 : 1;
  frame.design.cells.assign(2, Eigen::MatrixXd::Zero(V, p));
  for (int g = 0; g < 2; ++g) {
    frame.design.cells[g].col(0).setOnes();
    if (treatment && g == 1) frame.design.cells[g].col(1).setOnes();
  }
  frame.design.constant = Eigen::VectorXd::Unit(p, 0);
  frame.design.cellMeans = false;
  return frame;
}

// SAS PROC MIXED's Kenward-Roger on FEV1 ~ ARMCD + us(AVISIT | USUBJID), as
// the public mmrm package's tests hold it (design/KR/kr_us.csv there): the
// adjusted SE and the df of TRT - PBO, to the tolerance those tests print
// (1e-3, relative); and its REML criterion, to the digits SAS prints.
// Satterthwaite on FEV1 ~ us(AVISIT | USUBJID) (the intercept alone) against
// SAS's figures in the same tests (design/SAS/sas_log_simple_reml.txt):
// estimate and SE to their 4 printed digits, df rounded.
TEST(Mmrm, FevDataAgreesWithSas) {
  {
    MmrmFrame frame = fevFrame(true);
    ASSERT_TRUE(frame.problem.empty()) << frame.problem;
    ASSERT_EQ(frame.observations, 537);
    const double df = frame.residualDf();
    auto fit = fitMmrmFrame(std::move(frame));
    ASSERT_EQ(fit->summary.status, FitStatus::Converged) << fit->summary.reason;
    fit->comparisons.push_back({"TRT - PBO", Eigen::RowVector2d(0, 1), df});
    const double logLik = fit->summary.logLikelihoodReml;
    EXPECT_NEAR(-2 * logLik, 3667.96276376, 1e-5);
    const AnalysisFit kr = testFit(*fit, DfRule::KenwardRoger);
    const Coefficient& c = kr.comparisons[0];
    EXPECT_NEAR(c.estimate, 3.81972492174648, 1e-3 * 3.81972492174648);
    EXPECT_NEAR(c.standardError, 0.66124382270307, 1e-3 * 0.66124382270307);
    EXPECT_NEAR(c.df, 160.733266403768, 1e-3 * 160.733266403768);
    EXPECT_NEAR(kr.global.denDf, c.df, 1e-9 * c.df);
  }
  {
    MmrmFrame frame = fevFrame(false);
    const double df = frame.residualDf();
    auto fit = fitMmrmFrame(std::move(frame));
    ASSERT_EQ(fit->summary.status, FitStatus::Converged) << fit->summary.reason;
    fit->comparisons.push_back({"(Intercept)", Eigen::RowVectorXd::Ones(1), df});
    const Coefficient c = testFit(*fit, DfRule::Satterthwaite).comparisons[0];
    EXPECT_NEAR(c.estimate, 42.8338, 1e-4 * 42.8338);
    EXPECT_NEAR(c.standardError, 0.3509, 1e-4 * 0.3509 + 5e-5);
    EXPECT_EQ(std::round(c.df), 171);
  }
}

// SAS PROC MIXED's Kenward-Roger on FEV1 ~ ARMCD with each structured
// covariance of the visits, as the public mmrm package's repository holds
// it (design/KR/kr_<structure>.csv and .txt there): TRT - PBO, its adjusted
// SE and df, and SAS's REML criterion. AR(1), CSH and ARH(1) are not linear
// in their parameters (the variances and the correlation, as SAS takes
// them): Kenward-Roger's term in the second derivatives of Sigma is in their
// figures. CS and AR(1) agree to SAS's digits. For CSH and ARH(1) SAS stops
// short of the optimum (its criterion 1e-5 above ours, which is the lower):
// their figures agree to 1e-4 of ARH(1)'s and to SAS's 4 printed decimals
// give or take the stop of CSH's.
TEST(Mmrm, FevDataStructuresAgreeWithSasKenwardRoger) {
  struct Case {
    CovarianceStructure structure;
    double estimate, se, df, minus2LogLik;  // minus2LogLik 0: not printed whole
    double tolerance;                       // relative
  };
  const Case cases[] = {
      {CovarianceStructure::CompoundSymmetry, 4.19663617897035, 0.7964696053595, 177.038485931223, 0, 1e-6},
      {CovarianceStructure::Ar1, 4.22574315817874, 0.95865439662225, 188.46934887972, 3855.12433951, 1e-6},
      {CovarianceStructure::HeterogeneousCompoundSymmetry, 3.7709, 0.6741, 191, 3754.18491472, 3e-4},
      {CovarianceStructure::HeterogeneousAr1, 3.72674356244499, 0.7590316099633, 188.225339095373, 3715.28043805, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(covarianceStructure(c.structure).word);
    MmrmFrame frame = fevFrame(true);
    const double df = frame.residualDf();
    auto fit = fitMmrmFrame(std::move(frame), c.structure);
    ASSERT_EQ(fit->summary.status, FitStatus::Converged) << fit->summary.reason;
    fit->comparisons.push_back({"TRT - PBO", Eigen::RowVector2d(0, 1), df});
    if (c.minus2LogLik) {
      const double criterion = -2 * fit->summary.logLikelihoodReml;
      EXPECT_LE(criterion, c.minus2LogLik + 1e-6);
      EXPECT_NEAR(criterion, c.minus2LogLik, 2e-5);
    }
    const Coefficient kr = testFit(*fit, DfRule::KenwardRoger).comparisons[0];
    EXPECT_NEAR(kr.estimate, c.estimate, c.tolerance * c.estimate);
    EXPECT_NEAR(kr.standardError, c.se, c.tolerance * c.se);
    if (c.df == std::round(c.df)) EXPECT_EQ(std::round(kr.df), c.df);
    else EXPECT_NEAR(kr.df, c.df, c.tolerance * c.df);
  }
}

// Patients with the given values per visit (NaN: not observed), visit
// numbers from 1 (or 0 throughout, the times then telling the visits).
PatientSeries patient(int group, std::vector<double> values, bool numbered = true) {
  PatientSeries p{group, {}};
  for (size_t v = 0; v < values.size(); ++v)
    if (!std::isnan(values[v]))
      p.visits.push_back({10.0 * static_cast<double>(v), values[v], numbered ? static_cast<int>(v) + 1 : 0});
  return p;
}

// A small trial of n patients per group over V visits, values from a fixed
// pseudo-random sequence with a patient effect.
ReplicateData smallTrial(int groups, int n, int visits, bool numbered = true) {
  ReplicateData data;
  unsigned state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) & 0xFFFF) / 65536.0 - 0.5;
  };
  for (int g = 1; g <= groups; ++g)
    for (int i = 0; i < n; ++i) {
      const double a = 2 * next();
      std::vector<double> y;
      for (int v = 0; v < visits; ++v) y.push_back(10 + a + 0.3 * v + next());
      data.push_back(patient(g, y, numbered));
    }
  return data;
}

// What cannot be fitted says why, keeps one comparison per group but the
// first (untested), and never reports ok; what can only just be fitted is
// marked.
TEST(Mmrm, StatusesAndTheirReasons) {
  const double na = std::nan("");
  ReplicateData emptyCell = smallTrial(2, 5, 3);
  for (PatientSeries& p : emptyCell)
    if (p.group == 2) p.visits.pop_back();
  ReplicateData apart = {patient(1, {1, 2, na}), patient(1, {2, 3, na}),    patient(1, {1.5, na, 4}),
                         patient(1, {1, na, 3}), patient(2, {2, 4, na}),    patient(2, {3, 1, na}),
                         patient(2, {1, na, 2}), patient(2, {2.5, na, 3.5})};
  ReplicateData notFinite = smallTrial(2, 5, 3);
  notFinite[3].visits[1].value = std::numeric_limits<double>::infinity();
  // Every sd 0: each value is its group's mean at its visit.
  ReplicateData exact = smallTrial(2, 5, 3);
  for (PatientSeries& p : exact)
    for (Observation& o : p.visits) o.value = 10 + p.group + 0.5 * o.visit;
  // One visit so: the second.
  ReplicateData oneExact = smallTrial(2, 6, 3);
  for (PatientSeries& p : oneExact) p.visits[1].value = 7 + p.group;
  struct Case {
    const char* what;
    ReplicateData data;
    int groups;
    FitStatus status;
    const char* reason;  // a part of it
  };
  const Case cases[] = {
      {"a group without data", smallTrial(1, 6, 3), 2, FitStatus::NotConverged, "el grupo 2 no tiene datos"},
      {"a visit without data in a group", emptyCell, 2, FitStatus::NotConverged,
       "el grupo 2 no tiene datos en la visita 3"},
      {"two visits never together", apart, 2, FitStatus::NotConverged, "las visitas 2 y 3"},
      {"a value that is not finite", notFinite, 2, FitStatus::NotConverged, "no finitos"},
      // 2 patients per group, 5 visits: the residuals span 2 of 5 dimensions.
      {"fewer patients than visits", smallTrial(2, 2, 5), 2, FitStatus::NotConverged, "sin límite"},
      {"every sd 0", exact, 2, FitStatus::NotConverged,
       "en las visitas 1, 2 y 3 cada paciente tiene la media de su grupo (sin variación, como con toda sd 0): su "
       "varianza es 0 y la verosimilitud crece sin límite"},
      {"one visit without spread", oneExact, 2, FitStatus::NotConverged, "en la visita 2 cada paciente tiene la media"},
      {"enough patients", smallTrial(3, 4, 5), 3, FitStatus::Converged, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (DfRule rule : {DfRule::Classical, DfRule::KenwardRoger}) {
      const AnalysisFit fit = analyseReplicate(c.data, c.groups, AnalysisModel::Mmrm, rule);
      EXPECT_EQ(fit.status, c.status) << fit.reason;
      EXPECT_NE(fit.reason.find(c.reason), std::string::npos) << fit.reason;
      ASSERT_EQ(fit.comparisons.size(), static_cast<size_t>(c.groups - 1));
      EXPECT_EQ(std::isnan(fit.comparisons[0].p), !hasEstimates(c.status));
      EXPECT_EQ(std::isnan(fit.global.p), !hasEstimates(c.status));
    }
  }

  // Two visits whose values differ by almost a constant in every patient:
  // their correlation matrix is within 1e-4 of singular, but the optimum is
  // inside (an unstructured covariance's REML optimum is never on the edge
  // when the likelihood is bounded), and fitted as any other.
  ReplicateData edge = smallTrial(2, 6, 3);
  for (size_t i = 0; i < edge.size(); ++i)
    edge[i].visits[1].value = edge[i].visits[0].value + 1 + 1e-2 * std::sin(1.7 * static_cast<double>(i));
  for (DfRule rule : {DfRule::Classical, DfRule::Satterthwaite, DfRule::KenwardRoger}) {
    const AnalysisFit fit = analyseReplicate(edge, 2, AnalysisModel::Mmrm, rule);
    EXPECT_EQ(fit.status, FitStatus::Converged) << fit.reason;
    EXPECT_TRUE(std::isfinite(fit.comparisons[0].p));
    // Complete data: the small-sample rules' df is that of the t test of the
    // last visit's two means, 12 - 2 (to the digits a covariance this close
    // to singular leaves; dropping its least determined directions, as a
    // pseudo-inverse of the unscaled information does, gives millions).
    if (rule != DfRule::Classical) {
      EXPECT_NEAR(fit.comparisons[0].df, 10, 1e-2);
    }
  }
}

// Visits known by their times where the source gives no numbers: the same
// fit, the same names.
TEST(Mmrm, VisitsByTimeAreVisitsByNumber) {
  const AnalysisFit byNumber = analyseReplicate(smallTrial(2, 6, 4, true), 2, AnalysisModel::Mmrm);
  const AnalysisFit byTime = analyseReplicate(smallTrial(2, 6, 4, false), 2, AnalysisModel::Mmrm);
  ASSERT_EQ(byNumber.status, FitStatus::Converged) << byNumber.reason;
  ASSERT_EQ(byTime.status, FitStatus::Converged) << byTime.reason;
  EXPECT_EQ(byTime.comparisons[0].name, "grupo2 (visita 4)");
  EXPECT_DOUBLE_EQ(byTime.comparisons[0].estimate, byNumber.comparisons[0].estimate);
  EXPECT_DOUBLE_EQ(byTime.logLikelihoodReml, byNumber.logLikelihoodReml);
}

// A light form of bench/mmrm_study --nulo: 2 groups of 8 patients, times 0
// to 4, a random intercept (sd 1) and slope (sd 0.4), error sd 1, no effect;
// 1,200 replicates: Kenward-Roger's rejection rate at 5 % within 3 Monte
// Carlo standard errors (1.9 %) of the level.
TEST(Mmrm, KenwardRogerKeepsTheLevelWithEightPerGroup) {
  const int replicates = 1200;
  int kr = 0;
  for (int r = 0; r < replicates; ++r) {
    testing::SeededNormals normal(0xC0FFEEULL + static_cast<uint64_t>(r) * 0x9E3779B97F4A7C15ULL);
    ReplicateData data;
    for (int g = 1; g <= 2; ++g)
      for (int i = 0; i < 8; ++i) {
        const double a = normal.next(), b = 0.4 * normal.next();
        PatientSeries p{g, {}};
        for (int v = 0; v < 5; ++v) p.visits.push_back({double(v), 10 + a + (0.5 + b) * v + normal.next(), v + 1});
        data.push_back(std::move(p));
      }
    kr += analyseReplicate(data, 2, AnalysisModel::Mmrm, DfRule::KenwardRoger).comparisons[0].p < 0.05;
  }
  const double se = std::sqrt(0.05 * 0.95 / replicates);
  EXPECT_NEAR(kr / double(replicates), 0.05, 3 * se);
}

// The exact gradient and Hessian against central differences of the value
// (and of the gradient), in the covariance's elements and in its
// log-Cholesky factor, with the groups apart (cell means) and joined (one
// treatment effect over the visits): Newton's steps and both small-sample
// rules rest on them.
// Hard replicates against an MMRM written apart from the program in R
// (tests/fixtures/analysis/mmrm_kr_reference.R: dense matrices, Newton's
// method and Kenward and Roger's 1997 formulas in whitened coordinates, a
// true inverse of the information): a study of 2 x 5 patients over 4 visits
// with dropout (mmrm_small_dropout; with error sd 0.05 instead of 1,
// mmrm_small_dropout_sd005, where the search needs 400 whitened steps to
// reach replicate 1839's optimum), and a complete 2 x 20 design over 6
// visits with error sd 0.05 and slope sd 2, whose covariance is within 5e-6
// of singular (mmrm_ill_scaled; there every df is exactly 40 - 2). Where the
// reference finds an interior optimum the fit is ok with its df; where it
// finds none (the likelihood unbounded or flat) the fit is not ok.
TEST(Mmrm, AgreesWithAnIndependentKenwardRoger) {
  struct File {
    const char* name;
    int visits;
  };
  int compared = 0;
  for (const File& file :
       {File{"mmrm_small_dropout", 4}, File{"mmrm_small_dropout_sd005", 4}, File{"mmrm_ill_scaled", 6}}) {
    std::map<int, std::map<std::string, std::string>> reference;
    for (const auto& r : testing::readFixtureCsv(std::string(file.name) + "_kr.csv"))
      reference[std::stoi(r.at("replica"))] = r;
    std::vector<double> times;
    for (int v = 0; v < file.visits; ++v) times.push_back(v);
    std::ifstream in(testing::analysisFixture(std::string(file.name) + ".txt"), std::ios::binary);
    readGeneralModelData(in, times, [&](int replica, ReplicateData&& d) {
      SCOPED_TRACE(std::string(file.name) + " " + std::to_string(replica));
      const auto& ref = reference.at(replica);
      const AnalysisFit sat = analyseReplicate(d, 2, AnalysisModel::Mmrm, DfRule::Satterthwaite);
      const AnalysisFit kr = analyseReplicate(d, 2, AnalysisModel::Mmrm, DfRule::KenwardRoger);
      if (ref.at("estado") != "ok") {
        EXPECT_NE(sat.status, FitStatus::Converged) << ref.at("estado");
        EXPECT_TRUE(std::isnan(sat.comparisons[0].p));
        EXPECT_TRUE(std::isnan(kr.comparisons[0].p));
        return;
      }
      ++compared;
      ASSERT_EQ(sat.status, FitStatus::Converged) << sat.reason;
      ASSERT_EQ(kr.status, FitStatus::Converged) << kr.reason;
      expectDigits(sat.comparisons[0].estimate, number(ref.at("estimacion")), 6, "estimate");
      expectDigits(sat.comparisons[0].standardError, number(ref.at("ee")), 5, "standard error");
      expectDigits(sat.comparisons[0].df, number(ref.at("gl_satterthwaite")), 4, "Satterthwaite's df");
      expectDigits(kr.comparisons[0].standardError, number(ref.at("ee_kr")), 5, "Kenward-Roger's standard error");
      expectDigits(kr.comparisons[0].df, number(ref.at("gl_kr")), 4, "Kenward-Roger's df");
      // The same optimum: ours never lower than the reference's (printed to
      // 10 digits), at most 1e-6 above it where its Newton's method stops a
      // little short next to a singular covariance.
      const double refLogLik = number(ref.at("logverosimilitud"));
      EXPECT_GE(sat.logLikelihoodReml, refLogLik - 1e-8 * (1 + std::fabs(refLogLik)));
      EXPECT_LE(sat.logLikelihoodReml, refLogLik + 1e-6);
    });
  }
  EXPECT_EQ(compared, 4 + 2 + 6);
}

// The same replicates in other units (times 1,000 or 1 / 1,000, and moved):
// the same statuses, the same df, the estimates and standard errors in the
// new units (to the digits the searches stop at: replicates 2369's and
// 9500's optima lie in long valleys, where the df and standard errors move
// by 1e-4).
TEST(Mmrm, StatusesAndDfDoNotDependOnTheScale) {
  struct File {
    const char* name;
    int visits;
  };
  for (const File& file : {File{"mmrm_small_dropout", 4}, File{"mmrm_ill_scaled", 6}}) {
    std::vector<double> times;
    for (int v = 0; v < file.visits; ++v) times.push_back(v);
    std::ifstream in(testing::analysisFixture(std::string(file.name) + ".txt"), std::ios::binary);
    readGeneralModelData(in, times, [&](int replica, ReplicateData&& d) {
      for (DfRule rule : {DfRule::Satterthwaite, DfRule::KenwardRoger}) {
        const AnalysisFit base = analyseReplicate(d, 2, AnalysisModel::Mmrm, rule);
        for (double scale : {1e3, 1e-3}) {
          SCOPED_TRACE(std::string(file.name) + " " + std::to_string(replica) + " x " + std::to_string(scale));
          ReplicateData scaled = d;
          for (PatientSeries& p : scaled)
            for (Observation& o : p.visits) o.value = 7 + scale * o.value;
          const AnalysisFit fit = analyseReplicate(scaled, 2, AnalysisModel::Mmrm, rule);
          EXPECT_EQ(fit.status, base.status) << fit.reason;
          EXPECT_EQ(fit.reason, base.reason);
          const Coefficient &c = fit.comparisons[0], &b = base.comparisons[0];
          EXPECT_EQ(std::isnan(c.p), std::isnan(b.p));
          if (std::isnan(b.p)) continue;
          EXPECT_NEAR(c.df, b.df, 1e-3 * b.df);
          EXPECT_NEAR(c.standardError, scale * b.standardError, 1e-4 * scale * b.standardError);
          EXPECT_NEAR(c.estimate, scale * b.estimate, 1e-5 * scale * (std::fabs(b.estimate) + b.standardError));
        }
      }
    });
  }
}

// One observed patient per group at the last visit: each group's mean there
// takes its value whole, and the REML likelihood is the same whatever that
// visit's variance and its covariances (replicate 13955 of a study of 2 x 5
// patients; its SE was the search's starting value). Not ok: the comparison
// at that visit is left untested, and the reason says where and why.
TEST(Mmrm, AVarianceTheDataCannotTellIsNotIdentifiable) {
  const ReplicateData d = mmrmReplicate("mmrm_small_dropout", 13955, 4);
  for (DfRule rule : {DfRule::Classical, DfRule::Satterthwaite, DfRule::KenwardRoger}) {
    const AnalysisFit fit = analyseReplicate(d, 2, AnalysisModel::Mmrm, rule);
    EXPECT_EQ(fit.status, FitStatus::NotIdentifiable);
    EXPECT_NE(fit.reason.find("visita 4 (solo 2 pacientes, de 2 grupos"), std::string::npos) << fit.reason;
    ASSERT_EQ(fit.comparisons.size(), 1u);
    EXPECT_TRUE(std::isnan(fit.comparisons[0].estimate));
    EXPECT_TRUE(std::isnan(fit.comparisons[0].p));
    EXPECT_TRUE(std::isnan(fit.global.p));
    // The first visit's mean does not depend on the last visit's variance.
    ASSERT_FALSE(fit.fixed.empty());
    EXPECT_EQ(fit.fixed[0].name, "(Intercept)");
    EXPECT_TRUE(std::isfinite(fit.fixed[0].p));
  }
}

// Where the counts make the likelihood unbounded the fit says so before any
// search, naming the visits and the patients that have them all.
TEST(Mmrm, AnUnboundedLikelihoodNamesItsCause) {
  // Visits 1, 2 and 3, or 1, 2 and 4, but 3 and 4 together in 3 patients
  // only (of 2 groups): too few for the covariance of visits 1, 3 and 4.
  ReplicateData apart = smallTrial(2, 8, 4);
  for (size_t i = 0; i < apart.size(); ++i) {
    const int gone = i == 1 || i == 4 || i == 9 ? 2 : i % 2 == 0 ? 4 : 3;
    std::erase_if(apart[i].visits, [&](const Observation& o) { return o.visit == gone; });
  }
  struct Case {
    const char* what;
    ReplicateData data;
    const char* reason;
  };
  const Case cases[] = {
      {"too few complete patients", smallTrial(2, 3, 5),
       "solo 6 pacientes tienen todas las visitas, y hacen falta al menos 7"},
      {"too few with three visits", apart, "solo 3 pacientes tienen las visitas 1, 3 y 4, y hacen falta al menos 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnalysisFit fit = analyseReplicate(c.data, 2, AnalysisModel::Mmrm, DfRule::KenwardRoger);
    EXPECT_EQ(fit.status, FitStatus::NotConverged);
    EXPECT_NE(fit.reason.find("crece sin límite"), std::string::npos) << fit.reason;
    EXPECT_NE(fit.reason.find(c.reason), std::string::npos) << fit.reason;
  }
  // Replicate 140 of the same study: gls converges, and so does the fit.
  const AnalysisFit fit = analyseReplicate(mmrmReplicate("mmrm_small_dropout", 140, 4), 2, AnalysisModel::Mmrm);
  EXPECT_EQ(fit.status, FitStatus::Converged) << fit.reason;
  EXPECT_NEAR(fit.logLikelihoodReml, -34.478181, 1e-6);
}

TEST(MmrmCriterion, DerivativesAreTheDifferencesOfTheValue) {
  MmrmFrame cells = mmrmFrame(mmrmReplicate("mmrm_intermittent", 1, 6), 4);
  ASSERT_TRUE(cells.problem.empty()) << cells.problem;
  MmrmFrame joined = cells;
  // Mean = intercept + visit + group shift, constant over the visits.
  const int V = joined.visits(), G = joined.groups, p = V + G - 1;
  joined.design.cells.assign(G, Eigen::MatrixXd::Zero(V, p));
  for (int g = 0; g < G; ++g) {
    joined.design.cells[g].leftCols(V).setIdentity();
    if (g > 0) joined.design.cells[g].col(V + g - 1).setOnes();
  }
  joined.design.constant = Eigen::VectorXd::Zero(p);
  joined.design.constant.head(V).setOnes();
  joined.design.cellMeans = false;
  for (const MmrmFrame* frame : {&cells, &joined}) {
    SCOPED_TRACE(frame == &cells ? "cell means" : "joined");
    const MmrmCriterion criterion(*frame);
    const int K = criterion.parameters();
    Eigen::MatrixXd sigma = mmrmMomentCovariance(*frame, true);
    sigma(V - 1, 0) = sigma(0, V - 1) = 0.3 * std::sqrt(sigma(0, 0) * sigma(V - 1, V - 1));
    for (bool inTheta : {false, true}) {
      SCOPED_TRACE(inTheta ? "theta" : "psi");
      const Eigen::VectorXd x0 = thetaFromCovariance(sigma);
      Eigen::VectorXd psi0(K);
      for (int a = 0; a < V; ++a)
        for (int b = 0; b <= a; ++b) psi0[covarianceIndex(a, b)] = sigma(a, b);
      auto evaluate = [&](const Eigen::VectorXd& at, MmrmCriterion::State& s) {
        if (inTheta) return criterion.evaluate(at, 2, s);
        Eigen::MatrixXd m(V, V);
        for (int a = 0; a < V; ++a)
          for (int b = 0; b <= a; ++b) m(a, b) = m(b, a) = at[covarianceIndex(a, b)];
        return criterion.evaluateCovariance(m, 2, s);
      };
      const Eigen::VectorXd x = inTheta ? x0 : psi0;
      MmrmCriterion::State s, plus, minus;
      ASSERT_TRUE(evaluate(x, s));
      for (int i = 0; i < K; ++i) {
        const double h = 1e-5 * std::max(1.0, std::fabs(x[i]));
        Eigen::VectorXd up = x, down = x;
        up[i] += h;
        down[i] -= h;
        ASSERT_TRUE(evaluate(up, plus));
        ASSERT_TRUE(evaluate(down, minus));
        const double scale = 1.0 + s.gradient.cwiseAbs().maxCoeff();
        EXPECT_NEAR(s.gradient[i], (plus.value - minus.value) / (2 * h), 1e-6 * scale) << i;
        const Eigen::VectorXd column = (plus.gradient - minus.gradient) / (2 * h);
        const double hScale = 1.0 + s.hessian.cwiseAbs().maxCoeff();
        for (int j = 0; j < K; ++j) EXPECT_NEAR(s.hessian(j, i), column[j], 1e-6 * hScale) << j << "," << i;
      }
    }
  }
}

}  // namespace
}  // namespace simensayo
