// The MMRM's robust standard errors against R
// (tests/fixtures/analysis/make_sandwich_fixtures.R): the sandwich at gls's
// own covariance (CR0 as clubSandwich computes it for the gls fit, the
// bias-reduced CR2 and Bell and McCaffrey's df as clubSandwich and a dense
// computation give them), for the MMRM and the MMRM of the change adjusted
// for the baseline (whose patients are blocks of their own); the blocks of a
// pattern against one block per patient; and the robust tests of a study's
// fit.

#include "analysis/mmrm_sandwich.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/adjusted_mmrm.h"
#include "analysis/analyses.h"
#include "analysis/cluster_sandwich.h"
#include "analysis/covariance_structure.h"
#include "analysis/fixture_csv.h"
#include "analysis/mmrm_criterion.h"
#include "analysis/mmrm_frame.h"
#include "analysis/mmrm_model.h"
#include "analysis/robust_rule.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::number;

ReplicateData fixtureReplicate(const std::string& file, int replica, int visits) {
  std::vector<double> times;
  for (int v = 0; v < visits; ++v) times.push_back(v);
  std::ifstream in(testing::analysisFixture(file + ".txt"), std::ios::binary);
  ReplicateData wanted;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    if (r == replica) wanted = std::move(d);
  });
  return wanted;
}

int groupsOf(const ReplicateData& data) {
  int g = 0;
  for (const PatientSeries& p : data) g = std::max(g, p.group);
  return g;
}

struct Case {
  std::string file;
  int replica;
  bool adjusted;  // the change from baseline on the baseline
  int visits;     // of the fit (the later ones where adjusted)
  Eigen::MatrixXd sigma;
  int dataVisits() const { return adjusted ? visits + 1 : visits; }
  AnalysisModel model() const { return adjusted ? AnalysisModel::AdjustedMmrm : AnalysisModel::Mmrm; }
  MmrmFrame frame(const ReplicateData& data, int groups) const {
    return adjusted ? mmrmChangeFrame(data, groups) : mmrmFrame(data, groups);
  }
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const auto& r : testing::readFixtureCsv("sandwich_sigma.csv")) {
    Case c{r.at("file"), std::stoi(r.at("replica")), r.at("adjusted") == "1", std::stoi(r.at("visits")),
           Eigen::MatrixXd()};
    c.sigma.resize(c.visits, c.visits);
    std::stringstream psi(r.at("psi"));
    std::string item;
    for (int a = 0; a < c.visits; ++a)
      for (int b = 0; b <= a; ++b) {
        std::getline(psi, item, ';');
        c.sigma(a, b) = c.sigma(b, a) = number(item);
      }
    out.push_back(c);
  }
  return out;
}

struct Expected {
  double estimate, cr0, cr2, df;
};

Expected expectedRow(const Case& c, const std::string& term) {
  for (const auto& r : testing::readFixtureCsv("sandwich_se.csv"))
    if (r.at("file") == c.file && std::stoi(r.at("replica")) == c.replica && (r.at("adjusted") == "1") == c.adjusted &&
        r.at("term") == term)
      return {number(r.at("estimate")), number(r.at("cr0_se")), number(r.at("cr2_se")), number(r.at("df"))};
  ADD_FAILURE() << "no row " << term;
  return {};
}

void expectRelative(double got, double expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(got, expected, tolerance * std::fabs(expected)) << what;
}

// Every coefficient and comparison, and the F test of the comparisons, at
// gls's covariance: to rounding, far beyond 6 digits.
TEST(MmrmSandwich, AgreesWithClubSandwichAtTheSameCovariance) {
  const std::vector<Case> all = cases();
  ASSERT_EQ(all.size(), 6u);
  const auto fTests = testing::readFixtureCsv("sandwich_f.csv");
  for (const Case& c : all) {
    SCOPED_TRACE(c.file + (c.adjusted ? " adjusted" : ""));
    const ReplicateData data = fixtureReplicate(c.file, c.replica, c.dataVisits());
    const int groups = groupsOf(data);
    const MmrmFrame frame = c.frame(data, groups);
    ASSERT_TRUE(frame.problem.empty()) << frame.problem;
    const MmrmCriterion criterion(frame);
    MmrmCriterion::State s;
    ASSERT_TRUE(criterion.evaluateCovariance(c.sigma, 0, s));
    const ClusterSandwich sandwich(mmrmSandwichBlocks(frame, c.sigma, s.beta));
    EXPECT_LT((sandwich.modelBased() - s.phi).norm(), 1e-9 * s.phi.norm());
    const Eigen::VectorXd beta = s.beta + frame.centre * frame.design.constant;
    const auto rows = c.adjusted ? fitAdjustedMmrm(data, groups) : fitMmrm(data, groups);
    std::vector<TestedRow> tested = rows->fixed;
    tested.insert(tested.end(), rows->comparisons.begin(), rows->comparisons.end());
    ASSERT_EQ(tested.size(), static_cast<size_t>(beta.size() + groups - 1));
    for (const TestedRow& r : tested) {
      const Expected e = expectedRow(c, r.name);
      EXPECT_NEAR(r.l.dot(beta), e.estimate, 1e-9 * std::max(1.0, std::fabs(e.estimate))) << r.name;
      expectRelative(std::sqrt(r.l * sandwich.empirical() * r.l.transpose()), e.cr0, 1e-8, r.name + " CR0");
      expectRelative(std::sqrt(r.l * sandwich.biasReduced() * r.l.transpose()), e.cr2, 1e-8, r.name + " CR2");
      expectRelative(sandwich.df(r.l), e.df, 1e-8, r.name + " df");
    }
    Eigen::MatrixXd l(rows->comparisons.size(), beta.size());
    for (size_t i = 0; i < rows->comparisons.size(); ++i) l.row(static_cast<Eigen::Index>(i)) = rows->comparisons[i].l;
    const Eigen::VectorXd d = l * beta;
    const double f =
        d.dot((l * sandwich.biasReduced() * l.transpose()).ldlt().solve(d)) / static_cast<double>(l.rows());
    const auto row = std::find_if(fTests.begin(), fTests.end(), [&](const auto& r) {
      return r.at("file") == c.file && std::stoi(r.at("replica")) == c.replica &&
             (r.at("adjusted") == "1") == c.adjusted;
    });
    ASSERT_NE(row, fTests.end());
    expectRelative(f, number(row->at("F")), 1e-8, "F");
    expectRelative(sandwich.df(l), number(row->at("den_df")), 1e-8, "F's df");
  }
}

// The blocks of a group and visit pattern are the sum of their patients':
// one block per patient (as a model with covariates of each patient gives)
// makes the same sandwich and df.
TEST(MmrmSandwich, PatternBlocksAreTheirPatients) {
  const Case c = cases().front();
  ASSERT_FALSE(c.adjusted);
  const ReplicateData data = fixtureReplicate(c.file, c.replica, c.visits);
  const int groups = groupsOf(data);
  const MmrmFrame frame = mmrmFrame(data, groups);
  const MmrmCriterion criterion(frame);
  MmrmCriterion::State s;
  ASSERT_TRUE(criterion.evaluateCovariance(c.sigma, 0, s));
  const std::vector<SandwichBlock> patterns = mmrmSandwichBlocks(frame, c.sigma, s.beta);
  std::vector<SandwichBlock> patients;
  for (const PatientSeries& p : data) {
    if (p.visits.empty()) continue;
    const Eigen::Index m = static_cast<Eigen::Index>(p.visits.size());
    Eigen::MatrixXd x(m, s.beta.size()), v(m, m);
    Eigen::VectorXd y(m);
    for (Eigen::Index a = 0; a < m; ++a) {
      const int va = p.visits[a].visit - 1;
      x.row(a) = frame.design.cells[p.group - 1].row(va);
      y[a] = p.visits[a].value - frame.centre;
      for (Eigen::Index b = 0; b < m; ++b) v(a, b) = c.sigma(va, p.visits[b].visit - 1);
    }
    const Eigen::MatrixXd whitener = Eigen::LLT<Eigen::MatrixXd>(v).matrixL().solve(Eigen::MatrixXd::Identity(m, m));
    const Eigen::VectorXd e = whitener * (y - x * s.beta);
    patients.push_back({1.0, whitener * x, e * e.transpose()});
  }
  ASSERT_LT(patterns.size(), patients.size());
  const ClusterSandwich byPattern(patterns), byPatient(patients);
  EXPECT_LT((byPattern.empirical() - byPatient.empirical()).norm(), 1e-10 * byPatient.empirical().norm());
  EXPECT_LT((byPattern.biasReduced() - byPatient.biasReduced()).norm(), 1e-10 * byPatient.biasReduced().norm());
  for (Eigen::Index j = 0; j < s.beta.size(); ++j) {
    const Eigen::RowVectorXd l = Eigen::RowVectorXd::Unit(s.beta.size(), j);
    EXPECT_NEAR(byPattern.df(l), byPatient.df(l), 1e-9 * byPatient.df(l)) << j;
  }
  EXPECT_EQ(byPattern.patients(), byPatient.patients());
}

// A study's robust tests on the fit's own optimum (a few 1e-6 from gls's:
// 4 digits), the classical rule's df the residual N - p, and what has no
// robust form said so.
TEST(MmrmSandwich, RobustTestsOfAFit) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.file + (c.adjusted ? " adjusted" : ""));
    const ReplicateData data = fixtureReplicate(c.file, c.replica, c.dataVisits());
    const int groups = groupsOf(data);
    const AnalysisFit sat = analyseReplicate(data, groups, AnalysisChoice{c.model(), DfRule::Satterthwaite, true});
    const AnalysisFit classical = analyseReplicate(data, groups, AnalysisChoice{c.model(), DfRule::Classical, true});
    const AnalysisFit model = analyseReplicate(data, groups, AnalysisChoice{c.model(), DfRule::Classical});
    ASSERT_TRUE(hasEstimates(sat.status)) << sat.reason;
    for (size_t i = 0; i < sat.comparisons.size(); ++i) {
      const Coefficient& r = sat.comparisons[i];
      const Expected e = expectedRow(c, r.name);
      expectRelative(r.standardError, e.cr2, 1e-4, r.name);
      expectRelative(r.df, e.df, 1e-4, r.name + " df");
      EXPECT_EQ(classical.comparisons[i].standardError, r.standardError);
      EXPECT_EQ(classical.comparisons[i].df, model.comparisons[i].df);
      EXPECT_EQ(classical.comparisons[i].estimate, model.comparisons[i].estimate);
      EXPECT_NE(classical.comparisons[i].standardError, model.comparisons[i].standardError);
    }
    EXPECT_EQ(sat.global.numDf, static_cast<double>(groups - 1));
    EXPECT_EQ(classical.global.denDf, model.global.denDf);
  }
  const Case c = cases().front();
  const ReplicateData data = fixtureReplicate(c.file, c.replica, c.visits);
  struct Refused {
    AnalysisChoice choice;
    const char* reason;
  };
  for (const Refused& r : {Refused{{AnalysisModel::Mmrm, DfRule::KenwardRoger, true}, "Kenward-Roger"},
                           Refused{{AnalysisModel::RandomSlopes, DfRule::Satterthwaite, true}, "no tiene"}}) {
    const AnalysisFit fit = analyseReplicate(data, 2, r.choice);
    EXPECT_EQ(fit.status, FitStatus::NotConverged);
    EXPECT_NE(fit.reason.find(r.reason), std::string::npos) << fit.reason;
    ASSERT_FALSE(fit.comparisons.empty());
    EXPECT_TRUE(std::isnan(fit.comparisons[0].standardError));
  }
}

// A structured covariance (a working model the sandwich does not rest on):
// compound symmetry, with heterogeneous variances, and AR(1), each fit's
// robust comparisons and coefficients against clubSandwich's CR2 and the
// dense df at gls's optimum of the same structure (to 4 digits: the two
// optima differ by a few 1e-6).
TEST(MmrmSandwich, StructuredCovariancesAgreeWithClubSandwich) {
  const auto rows = testing::readFixtureCsv("sandwich_structures.csv");
  ASSERT_FALSE(rows.empty());
  size_t checked = 0;
  for (const std::string file : {"sandwich_small", "mmrm_dropout2"})
    for (const CovarianceStructureEntry& s : covarianceStructures()) {
      const auto mine = [&](const auto& r) { return r.at("file") == file && r.at("structure") == s.word; };
      if (std::none_of(rows.begin(), rows.end(), mine)) continue;
      SCOPED_TRACE(std::string(file) + " " + s.word);
      const ReplicateData data = fixtureReplicate(file, 1, file == std::string("sandwich_small") ? 4 : 6);
      AnalysisChoice choice{AnalysisModel::Mmrm, DfRule::Satterthwaite};
      choice.structure = s.structure;
      choice.robust = true;
      const AnalysisFit fit = analyseReplicate(data, 2, choice);
      ASSERT_TRUE(hasEstimates(fit.status)) << fit.reason;
      std::vector<Coefficient> all = fit.fixed;
      all.insert(all.end(), fit.comparisons.begin(), fit.comparisons.end());
      for (const auto& r : rows) {
        if (!mine(r)) continue;
        const auto c =
            std::find_if(all.begin(), all.end(), [&](const Coefficient& k) { return k.name == r.at("term"); });
        ASSERT_NE(c, all.end()) << r.at("term");
        expectRelative(c->standardError, number(r.at("cr2_se")), 1e-4, c->name);
        expectRelative(c->df, number(r.at("df")), 1e-4, c->name + " df");
        ++checked;
      }
    }
  EXPECT_EQ(checked, rows.size());
}

}  // namespace
}  // namespace simensayo
