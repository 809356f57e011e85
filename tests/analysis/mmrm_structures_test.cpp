// The MMRM's structured covariances of the visits against R, on the
// fixtures of tests/fixtures/analysis/make_structure_fixtures.R (monotone
// dropout, intermittent gaps, small trials with dropout; 2 to 4 groups, 4
// to 6 visits): nlme::gls (corCompSymm, corAR1, corARMA, with varIdent for
// the heterogeneous ones) and glmmTMB (cs, ar1), and the exact optimum of a
// dense REML written apart in R, where an independent Satterthwaite and
// Kenward-Roger (with its term in the second derivatives of Sigma, from
// numerical derivatives of Sigma(theta)) are computed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::number;

CovarianceStructure structureNamed(const std::string& name) {
  static const std::map<std::string, CovarianceStructure> names = {
      {"cs", CovarianceStructure::CompoundSymmetry},
      {"csh", CovarianceStructure::HeterogeneousCompoundSymmetry},
      {"ar1", CovarianceStructure::Ar1},
      {"arh1", CovarianceStructure::HeterogeneousAr1},
      {"toep", CovarianceStructure::Toeplitz},
  };
  return names.at(name);
}

ReplicateData replicateOf(const std::string& file, int replica, int visits) {
  std::vector<double> times;
  for (int v = 0; v < visits; ++v) times.push_back(v);
  std::ifstream in(testing::analysisFixture(file + ".txt"), std::ios::binary);
  ReplicateData wanted;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    if (r == replica) wanted = std::move(d);
  });
  return wanted;
}

struct Fixture {
  std::string file, structure;
  int replica, groups, visits;
  double logLik, glsLogLik, tmbLogLik;  // tmbLogLik NaN: no glmmTMB fit of the structure
  std::string key() const { return file + " " + std::to_string(replica) + " " + structure; }
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  for (const auto& r : testing::readFixtureCsv("structure_fits.csv"))
    out.push_back({r.at("file"), r.at("structure"), std::stoi(r.at("replica")), std::stoi(r.at("groups")),
                   std::stoi(r.at("visits")), number(r.at("loglik")), number(r.at("gls_loglik")),
                   r.at("tmb_loglik").empty() ? NAN : number(r.at("tmb_loglik"))});
  return out;
}

AnalysisFit fitOf(const Fixture& f, DfRule rule) {
  AnalysisChoice choice{AnalysisModel::Mmrm, rule};
  choice.structure = structureNamed(f.structure);
  return analyseReplicate(replicateOf(f.file, f.replica, f.visits), f.groups, choice);
}

bool matches(const std::map<std::string, std::string>& row, const Fixture& f) {
  return row.at("file") == f.file && std::stoi(row.at("replica")) == f.replica && row.at("structure") == f.structure;
}

// The REML log-likelihood, every coefficient of grupo * factor(visita) and
// its SE: against the exact optimum to 6 significant digits (the
// log-likelihood to 10), never below gls's, and against gls's and
// glmmTMB's own to what their optimizers reach (gls stops some 1e-6 short;
// glmmTMB's SEs are another quantity, below).
TEST(MmrmStructures, AgreeWithGlsAndGlmmTmb) {
  const auto all = fixtures();
  ASSERT_EQ(all.size(), 49u);
  const auto rows = testing::readFixtureCsv("structure_fixed.csv");
  for (const Fixture& f : all) {
    SCOPED_TRACE(f.key());
    const AnalysisFit fit = fitOf(f, DfRule::Classical);
    ASSERT_EQ(fit.status, FitStatus::Converged) << fit.reason;
    EXPECT_NEAR(fit.logLikelihoodReml, f.logLik, 1e-10 * std::fabs(f.logLik));
    EXPECT_GE(fit.logLikelihoodReml, f.glsLogLik - 1e-10 * std::fabs(f.glsLogLik));
    EXPECT_NEAR(fit.logLikelihoodReml, f.glsLogLik, 1e-6 * std::fabs(f.glsLogLik));
    if (!std::isnan(f.tmbLogLik)) {
      EXPECT_NEAR(fit.logLikelihoodReml, f.tmbLogLik, 1e-6 * std::fabs(f.tmbLogLik));
    }
    size_t matched = 0;
    for (const auto& r : rows) {
      if (!matches(r, f)) continue;
      ++matched;
      const auto it = std::find_if(fit.fixed.begin(), fit.fixed.end(),
                                   [&](const Coefficient& c) { return c.name == r.at("term"); });
      ASSERT_NE(it, fit.fixed.end()) << r.at("term");
      const double se = number(r.at("se")), estimate = number(r.at("estimate"));
      EXPECT_NEAR(it->estimate, estimate, 1e-6 * std::max(se, std::fabs(estimate))) << it->name;
      EXPECT_NEAR(it->standardError, se, 1e-6 * se) << it->name;
      EXPECT_NEAR(it->estimate, number(r.at("gls_estimate")), 1e-4 * se) << it->name;
      EXPECT_NEAR(it->standardError, number(r.at("gls_se")), 1e-4 * se) << it->name;
      // glmmTMB's REML integrates the fixed effects out as random ones: its
      // standard errors are those of its report of them, with the
      // covariance parameters' uncertainty in (up to 7 % above Phi's in the
      // small trials), not Phi's; its estimates are the same.
      if (!r.at("tmb_estimate").empty()) {
        EXPECT_NEAR(it->estimate, number(r.at("tmb_estimate")), 1e-4 * se) << it->name;
      }
    }
    EXPECT_EQ(matched, fit.fixed.size());
  }
}

// The comparisons at the last visit under Satterthwaite and Kenward-Roger:
// SE and df to 6 significant digits of the independent computation.
TEST(MmrmStructures, SmallSampleRulesAgreeWithAnIndependentComputation) {
  const auto rows = testing::readFixtureCsv("structure_comparisons.csv");
  for (const Fixture& f : fixtures())
    for (const char* rule : {"Satterthwaite", "Kenward-Roger"}) {
      SCOPED_TRACE(f.key() + " " + rule);
      const AnalysisFit fit =
          fitOf(f, std::string(rule) == "Satterthwaite" ? DfRule::Satterthwaite : DfRule::KenwardRoger);
      ASSERT_EQ(fit.comparisons.size(), static_cast<size_t>(f.groups - 1));
      size_t matched = 0;
      for (const auto& r : rows) {
        if (!matches(r, f) || r.at("rule") != rule) continue;
        ++matched;
        const Coefficient& c = fit.comparisons[std::stoi(r.at("group")) - 2];
        const double se = number(r.at("se")), df = number(r.at("df"));
        EXPECT_NEAR(c.estimate, number(r.at("estimate")), 1e-6 * se) << c.name;
        EXPECT_NEAR(c.standardError, se, 1e-6 * se) << c.name;
        EXPECT_NEAR(c.df, df, 1e-6 * df) << c.name;
      }
      EXPECT_EQ(matched, fit.comparisons.size());
    }
}

// The robust SE of a structured fit (the structure its working covariance):
// the bias-reduced sandwich as clubSandwich's CR2 computes it on the values
// and design whitened by Sigma at the exact optimum.
TEST(MmrmStructures, RobustErrorsAgreeWithClubSandwich) {
  const auto rows = testing::readFixtureCsv("structure_robust.csv");
  ASSERT_EQ(rows.size(), 6u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.at("replica") + " " + r.at("structure"));
    AnalysisChoice choice{AnalysisModel::Mmrm, DfRule::Satterthwaite, true};
    choice.structure = structureNamed(r.at("structure"));
    const AnalysisFit fit = analyseReplicate(replicateOf("mmrm_dropout2", std::stoi(r.at("replica")), 6), 2, choice);
    ASSERT_EQ(fit.status, FitStatus::Converged) << fit.reason;
    const Coefficient& c = fit.comparisons[std::stoi(r.at("group")) - 2];
    const double se = number(r.at("se_cr2"));
    EXPECT_NEAR(c.estimate, number(r.at("estimate")), 1e-6 * se);
    EXPECT_NEAR(c.standardError, se, 1e-6 * se);
  }
}

// Visit 4 with one patient per group, its values its groups' means: under
// a heterogeneous structure its variance goes to 0 and the likelihood grows
// without bound, which the fit says; under Toeplitz the data cannot tell
// the covariance at lag 3: the search stops without an optimum (it says so
// with its iterations) or at a flat one (it says so). Neither has estimates; compound symmetry and
// AR(1), whose parameters every visit shares, fit the same replicate.
TEST(MmrmStructures, AParameterTheDataCannotTellIsSaidSo) {
  for (int replica : {13955, 17537}) {
    const ReplicateData data = replicateOf("mmrm_small_dropout", replica, 4);
    for (CovarianceStructure s :
         {CovarianceStructure::HeterogeneousCompoundSymmetry, CovarianceStructure::HeterogeneousAr1,
          CovarianceStructure::Toeplitz, CovarianceStructure::CompoundSymmetry, CovarianceStructure::Ar1}) {
      SCOPED_TRACE(std::to_string(replica) + " " + covarianceStructure(s).word);
      AnalysisChoice choice{AnalysisModel::Mmrm, DfRule::KenwardRoger};
      choice.structure = s;
      const AnalysisFit fit = analyseReplicate(data, 2, choice);
      if (s == CovarianceStructure::CompoundSymmetry || s == CovarianceStructure::Ar1) {
        EXPECT_EQ(fit.status, FitStatus::Converged) << fit.reason;
        continue;
      }
      EXPECT_EQ(fit.status, FitStatus::NotConverged);
      if (s == CovarianceStructure::Toeplitz) {
        EXPECT_TRUE(fit.reason.find("la búsqueda se ha detenido sin un óptimo de la verosimilitud tras") !=
                        std::string::npos ||
                    fit.reason.find("la verosimilitud REML no determina todos los parámetros de la covarianza de "
                                    "Toeplitz") != std::string::npos)
            << fit.reason;
      } else {
        EXPECT_NE(fit.reason.find("en la visita 4 cada paciente tiene la media de su grupo"), std::string::npos)
            << fit.reason;
      }
      EXPECT_TRUE(std::isnan(fit.comparisons[0].estimate));
    }
  }
}

}  // namespace
}  // namespace simensayo
