// The trial by visits' studies: the truth each analysis is compared with,
// from the typed means; the closed form of the MMRM from the typed SDs,
// correlation and dropout; and the primary visit's reading.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/run_error.h"
#include "general_model/study_inputs.h"
#include "power/closed_form_power.h"
#include "power/power_study.h"
#include "power/study_analysis.h"

namespace simensayo {
namespace {

WindowState studyWindow(std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts) {
  WindowState w(marginalPowerTable());
  for (const auto& [control, text] : texts) {
    if (TextView(control).starts_with(u"opt")) w.setState(control, 1);
    else w.setText(control, text);
  }
  return w;
}

StudyInputs studyOf(const WindowState& w) { return readStudyInputs(w, RegionalSettings::withDecimal(u',')); }

// The trial of a protocol: weeks 0, 2, 4, 8, 12, 16; SD 10; compound
// symmetry 0,6; a difference of 5 at week 16; 15 % without week 16 in both
// arms, at a constant hazard.
WindowState protocolTrial() {
  return studyWindow({{u"txtNumVisitas", u"6"},
                      {u"txtVisita(1)", u"2"},
                      {u"txtVisita(2)", u"4"},
                      {u"txtVisita(3)", u"8"},
                      {u"txtVisita(4)", u"12"},
                      {u"txtVisita(5)", u"16"},
                      {u"txtMedias(1)", u"50; 50; 50; 50; 50; 50"},
                      {u"txtMedias(2)", u"50; 49; 48; 47; 46; 45"},
                      {u"txtDesviaciones", u"10"},
                      {u"txtCorrelaciones", u"0,6"},
                      {u"txtAbandonoFinal(1)", u"15"},
                      {u"txtAbandonoFinal(2)", u"15"}});
}

TEST(MarginalTruth, TheTypedMeansGiveEachAnalysisItsDifference) {
  // The window's means: 50; 48; 46; 44 and 50; 47; 44; 41 at weeks 0, 4, 8, 12.
  const StudyInputs study = studyOf(WindowState(marginalPowerTable()));
  ASSERT_TRUE(study.marginal);
  EXPECT_EQ(trueDifferences(study, AnalysisModel::Mmrm, 2), std::vector<double>{-3});
  // The least-squares slopes of the means, -0.75 and -0.5 a week.
  ASSERT_EQ(trueDifferences(study, AnalysisModel::RandomSlopes, 2).size(), 1u);
  EXPECT_NEAR(trueDifferences(study, AnalysisModel::RandomSlopes, 2)[0], -0.25, 1e-12);
  // Means that are not a line: the slope is the least-squares one.
  const StudyInputs bent = studyOf(studyWindow({{u"txtMedias(1)", u"0; 0; 0; 0"}, {u"txtMedias(2)", u"0; 1; 1; 4"}}));
  // times 0, 4, 8, 12 (mean 6): slope = sum (t - 6) y / sum (t - 6)^2 = (-2 + 2 + 24) / 80.
  EXPECT_NEAR(trueDifferences(bent, AnalysisModel::RandomSlopes, 2)[0], 24.0 / 80, 1e-12);
  EXPECT_EQ(trueDifferences(bent, AnalysisModel::Mmrm, 2), std::vector<double>{4});
  // The adjusted change: the difference at the last visit less the slope
  // on the baseline (CS 0,6, SDs 10 and 20: 0,6 * 20 / 10) times the
  // difference at the baseline.
  const StudyInputs apart = studyOf(studyWindow({{u"txtMedias(1)", u"50; 48; 46; 44"},
                                                 {u"txtMedias(2)", u"52; 49; 46; 42"},
                                                 {u"txtDesviaciones", u"10; 12; 16; 20"}}));
  EXPECT_NEAR(trueDifferences(apart, AnalysisModel::AdjustedMmrm, 2)[0], -2 - 1.2 * 2, 1e-12);
  // Groups beyond the design's have none.
  const std::vector<double> five = trueDifferences(study, AnalysisModel::Mmrm, 5);
  ASSERT_EQ(five.size(), 4u);
  EXPECT_TRUE(std::isnan(five[1]));
}

TEST(MarginalClosedForm, TheProtocolTrialNeeds70AGroupUnderTheMmrm) {
  const StudyInputs study = studyOf(protocolTrial());
  const auto design = ClosedFormDesign::of(*study.marginal, 2, AnalysisModel::Mmrm, study.primaryVisit.get());
  ASSERT_TRUE(design);
  auto power = [&](int n) {
    const std::vector<int> sizes = {n, n};
    return design->power(sizes, DfRule::KenwardRoger, 0.05)->comparisons.at(0);
  };
  EXPECT_GE(power(70), 0.8);
  EXPECT_LT(power(69), 0.8);
  // The change from baseline adjusted for it: the later visits' covariance
  // given the baseline, 48 a group.
  const auto adjusted = ClosedFormDesign::of(*study.marginal, 2, AnalysisModel::AdjustedMmrm, study.primaryVisit.get());
  ASSERT_TRUE(adjusted);
  auto adjustedPower = [&](int n) {
    const std::vector<int> sizes = {n, n};
    return adjusted->power(sizes, DfRule::KenwardRoger, 0.05)->comparisons.at(0);
  };
  EXPECT_GE(adjustedPower(48), 0.8);
  EXPECT_LT(adjustedPower(47), 0.8);
  // Without dropout the compared mean's variance is the visit's, 2 sigma^2 / n
  // for the difference: the noncentral t of 5 / sqrt(200 / n).
  const StudyInputs complete = studyOf([] {
    WindowState w = protocolTrial();
    w.setText(u"txtAbandonoFinal(1)", u"0");
    w.setText(u"txtAbandonoFinal(2)", u"0");
    return w;
  }());
  const auto full = ClosedFormDesign::of(*complete.marginal, 2, AnalysisModel::Mmrm, 5);
  ASSERT_TRUE(full);
  const std::vector<int> sixty = {60, 60};
  const double p = full->power(sixty, DfRule::KenwardRoger, 0.05)->comparisons.at(0);
  // 5 / sqrt(200 / 60) on 118 df (R: power.t.test(n = 60, delta = 5, sd = 10,
  // strict = TRUE)$power).
  EXPECT_NEAR(p, 0.7752658885, 1e-9);
  // A dropout by the value has no closed form.
  WindowState mnar = protocolTrial();
  mnar.setState(u"optMecanismo(1)", 0);
  mnar.setState(u"optMecanismo(3)", 1);
  mnar.setText(u"txtEfectoAbandono", u"1");
  EXPECT_FALSE(ClosedFormDesign::of(*studyOf(mnar).marginal, 2, AnalysisModel::Mmrm, 5));
}

TEST(MarginalClosedForm, AStructuredMmrmHasOneWhereItsStructureHoldsTheTypedCovariance) {
  using S = CovarianceStructure;
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> texts;
    AnalysisModel model;
    S structure;
    bool closed;
  };
  const std::pair<const char16_t*, const char16_t*> ar1 = {u"optCorrelacion(2)", u"1"};
  const std::pair<const char16_t*, const char16_t*> uneven = {u"txtDesviaciones", u"10; 11; 12; 13"};
  const Case cases[] = {
      {{}, AnalysisModel::Mmrm, S::CompoundSymmetry, true},
      {{}, AnalysisModel::Mmrm, S::HeterogeneousCompoundSymmetry, true},
      {{}, AnalysisModel::Mmrm, S::Toeplitz, true},
      {{}, AnalysisModel::Mmrm, S::Ar1, false},
      {{uneven}, AnalysisModel::Mmrm, S::CompoundSymmetry, false},
      {{uneven}, AnalysisModel::Mmrm, S::HeterogeneousCompoundSymmetry, true},
      {{ar1}, AnalysisModel::Mmrm, S::Ar1, true},
      {{ar1, uneven}, AnalysisModel::Mmrm, S::HeterogeneousAr1, true},
      {{ar1}, AnalysisModel::Mmrm, S::CompoundSymmetry, false},
      {{}, AnalysisModel::AdjustedMmrm, S::CompoundSymmetry, true},
      {{ar1}, AnalysisModel::AdjustedMmrm, S::Ar1, false},
      {{ar1}, AnalysisModel::AdjustedMmrm, S::Unstructured, true},
  };
  const std::vector<int> sizes = {40, 40};
  for (const Case& c : cases) {
    WindowState w = studyWindow({{u"txtAbandonoFinal(1)", u"20"}, {u"txtAbandonoFinal(2)", u"20"}});
    for (const auto& [control, text] : c.texts) {
      if (TextView(control).starts_with(u"opt")) {
        w.setState(u"optCorrelacion(1)", 0);
        w.setState(control, 1);
      } else {
        w.setText(control, text);
      }
    }
    const StudyInputs study = studyOf(w);
    const auto structured = ClosedFormDesign::of(*study.marginal, 2, c.model, 3, c.structure);
    EXPECT_EQ(structured.has_value(), c.closed) << static_cast<int>(c.structure) << " " << static_cast<int>(c.model);
    if (!structured) continue;
    // The information of the true covariance: the unstructured one's.
    const auto unstructured = ClosedFormDesign::of(*study.marginal, 2, c.model, 3);
    EXPECT_EQ(structured->power(sizes, DfRule::KenwardRoger, 0.05)->comparisons,
              unstructured->power(sizes, DfRule::KenwardRoger, 0.05)->comparisons);
  }
}

TEST(MarginalStudyInputs, ThePrimaryVisitIsAVisitAfterTheBaseline) {
  struct Case {
    const char16_t* typed;
    int visit;  // 0: refused
  };
  const Case cases[] = {{u"", 3},  {u"  ", 3},  {u"3", 3}, {u"1", 1}, {u"0", 0},
                        {u"4", 0}, {u"1,5", 0}, {u"x", 0}, {u"-1", 0}};
  for (const Case& c : cases) {
    const StudyInputs study = studyOf(studyWindow({{u"txtVisitaPrincipal", c.typed}}));
    if (c.visit > 0) {
      EXPECT_EQ(study.primaryVisit.get(), c.visit) << toUtf8(c.typed);
      continue;
    }
    try {
      (void)study.primaryVisit.get();
      ADD_FAILURE() << toUtf8(c.typed) << " read";
    } catch (const RunError& e) {
      EXPECT_EQ(e.control(), u"txtVisitaPrincipal");
      EXPECT_NE(e.description().find(u"de 1 a 3"), Text::npos) << toUtf8(e.description());
    }
  }
}

}  // namespace
}  // namespace simensayo
