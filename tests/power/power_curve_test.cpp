// A power curve: common random numbers across its sizes, the search for the
// target, its agreement with the closed form, and what it refuses before it
// starts. One thread (the threaded runs: power_curve_thread_test.cpp).

#include "power/power_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/run_error.h"
#include "effects/correlated_normals.h"
#include "general_model/general_model_binding.h"
#include "power/curve_replicates.h"
#include "power/power_study.h"

namespace simensayo {
namespace {

using Texts = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

// The closed form's design (two groups x visits at 0, 1, 3, 6, 9, 12, slope
// sd 0,821, error sd 2,52, slope difference 0,5, no dropout), with `more`.
CurveSetup setupOf(Texts more, std::vector<int> sizes, long replicates, uint64_t seed = 1) {
  WindowState w(powerTable());
  for (auto [c, t] : Texts{{u"txtNumGrupos", u"2"},
                           {u"txtNumVisitas", u"6"},
                           {u"txtSdv(2)", u"0,821"},
                           {u"txtSdvError", u"2,52"},
                           {u"txtEffectSize(1)", u"0,5"},
                           {u"txtAbanonosGenerales", u"0"}})
    w.setText(c, t);
  w.setState(u"chkEfectosIndependientes", 1);
  for (auto [c, t] : more) w.setText(c, t);
  CurveSetup setup;
  setup.in = readGeneralModelInputs(bindGeneralModel(w), RegionalSettings::withDecimal(u','));
  setup.sizes = std::move(sizes);
  setup.replicates = replicates;
  setup.seed = seed;
  setup.threads = 1;
  return setup;
}

ReplicateData replicateOf(const CurveSetup& setup, int replicate, std::vector<int> groupSizes) {
  JacobiGeneratorFactory unused(0);
  PatientEffectsSource effects(setup.in, unused);
  return simulateCurveReplicate(setup.in, CurveStreams(setup.seed), replicate, groupSizes, effects);
}

// The patients of group g, in order.
std::vector<PatientSeries> groupOf(const ReplicateData& d, int g) {
  std::vector<PatientSeries> patients;
  for (const PatientSeries& p : d)
    if (p.group == g) patients.push_back(p);
  return patients;
}

void expectSamePatient(const PatientSeries& a, const PatientSeries& b) {
  ASSERT_EQ(a.visits.size(), b.visits.size());
  for (size_t v = 0; v < a.visits.size(); ++v) {
    EXPECT_EQ(a.visits[v].visit, b.visits[v].visit);
    EXPECT_EQ(a.visits[v].value, b.visits[v].value);
  }
}

TEST(PowerCurve, APatientIsTheSameAtEverySize) {
  // With dropout too: its draws are the patient's own.
  const CurveSetup setup = setupOf({{u"txtAbanonosGenerales", u"30"}}, {5}, 1);
  const ReplicateData small = replicateOf(setup, 3, {5, 5});
  const ReplicateData large = replicateOf(setup, 3, {9, 40});
  for (int g = 1; g <= 2; ++g) {
    const std::vector<PatientSeries> a = groupOf(small, g), b = groupOf(large, g);
    ASSERT_EQ(a.size(), 5u);  // 30 % of 6 visits each: every patient keeps its first
    for (size_t i = 0; i < a.size(); ++i) expectSamePatient(a[i], b[i]);
  }
  // Some visits are dropouts, and not the same ones for every patient.
  size_t observed = 0;
  for (const PatientSeries& p : small) observed += p.visits.size();
  EXPECT_LT(observed, 60u);
  EXPECT_GT(observed, 20u);
}

TEST(PowerCurve, ReplicatesGroupsAndSeedsDrawApart) {
  const CurveSetup setup = setupOf({}, {5}, 1);
  const ReplicateData r1 = replicateOf(setup, 1, {4, 4}), r2 = replicateOf(setup, 2, {4, 4});
  const ReplicateData other = replicateOf(setupOf({}, {5}, 1, 2), 1, {4, 4});
  EXPECT_NE(r1[0].visits[0].value, r2[0].visits[0].value);
  EXPECT_NE(r1[0].visits[0].value, other[0].visits[0].value);
  // Patient 1 of group 2 is not patient 1 of group 1.
  EXPECT_NE(groupOf(r1, 1)[0].visits[3].value, groupOf(r1, 2)[0].visits[3].value);
}

TEST(PowerCurve, TheSearchEndsBetweenNMinusOneThatMissesAndNThatReaches) {
  PowerCurve curve;
  drawPowerCurve(setupOf({}, {10, 30, 60}, 200), nullptr, curve);
  ASSERT_EQ(curve.answer.kind, CurveAnswerKind::Found);
  const int n = curve.answer.size;
  ASSERT_TRUE(curve.at(n) && curve.at(n - 1));
  EXPECT_TRUE(reaches(curve.at(n)->global, 0.8));
  EXPECT_FALSE(reaches(curve.at(n - 1)->global, 0.8));
  EXPECT_GT(n, 30);
  EXPECT_LE(n, 60);
  // The grid, then at most five halvings of 30 to 60, in order of size.
  EXPECT_GE(curve.points.size(), 5u);
  EXPECT_LE(curve.points.size(), 3u + 5u);
  for (size_t i = 1; i < curve.points.size(); ++i) EXPECT_LT(curve.points[i - 1].size, curve.points[i].size);
  for (const CurvePoint& p : curve.points) {
    const bool grid = p.size == 10 || p.size == 30 || p.size == 60;
    EXPECT_EQ(p.searched, !grid) << p.size;
    EXPECT_EQ(p.summary.replicates, 200);
    EXPECT_EQ(p.groupSizes, (std::vector<int>{p.size, p.size}));
  }
  EXPECT_EQ(curve.replicatesFitted, long(curve.points.size()) * 200);
  EXPECT_EQ(curve.replicatesExpected, (3 + 5) * 200L);
}

TEST(PowerCurve, SaysWhenTheSmallestSizeOrNoneReachesTheTarget) {
  PowerCurve curve;
  drawPowerCurve(setupOf({{u"txtEffectSize(1)", u"3"}}, {20, 40}, 50), nullptr, curve);
  EXPECT_EQ(curve.answer.kind, CurveAnswerKind::SmallestReaches);
  EXPECT_EQ(curve.answer.size, 20);
  EXPECT_EQ(curve.points.size(), 2u);
  drawPowerCurve(setupOf({{u"txtEffectSize(1)", u"0"}}, {20, 40}, 50), nullptr, curve);
  EXPECT_EQ(curve.answer.kind, CurveAnswerKind::NoneReaches);
  EXPECT_EQ(curve.answer.size, 40);
}

TEST(PowerCurve, APowerAtTheTargetReachesIt) {
  ComparisonSummary test;
  test.tested = 5;
  test.rejections = 4;
  test.power = 4.0 / 5.0;
  EXPECT_TRUE(reaches(test, 0.8));
  EXPECT_FALSE(reaches(test, std::nextafter(0.8, 1.0)));
  test.tested = 0;  // no fit counted: no power, however it reads
  EXPECT_FALSE(reaches(test, 0.8));
}

// Three groups: group 2 has no effect, group 3 a large one. The F test
// reaches the target at the smallest size, where group 2's comparison
// stays at the level: the search follows the F test.
TEST(PowerCurve, WithThreeGroupsTheSearchFollowsTheFTest) {
  CurveSetup setup =
      setupOf({{u"txtNumGrupos", u"3"}, {u"txtEffectSize(1)", u"0"}, {u"txtEffectSize(2)", u"1"}}, {20, 40}, 60);
  PowerCurve curve;
  drawPowerCurve(setup, nullptr, curve);
  EXPECT_EQ(curve.answer.kind, CurveAnswerKind::SmallestReaches);
  const CurvePoint& p = curve.points.at(0);
  EXPECT_EQ(p.global.group, 0);
  EXPECT_GE(p.global.power, 0.8);
  EXPECT_LT(p.summary.comparisons.at(0).power, 0.3);
  // Its closed form is the noncentral F's, near the simulated one.
  EXPECT_NEAR(p.closedFormGlobal, p.global.power, 0.05);
  EXPECT_GT(p.closedFormGlobal, p.closedForm.at(1) - 1e-9);
}

// Five groups, dropout in the fifth alone: its lines go missing, the others'
// do not, and the closed form counts it (the fifth comparison's power is
// below the fourth's, whose group keeps every visit, at the same effect).
TEST(PowerCurve, TheFifthGroupsDropoutIsApplied) {
  CurveSetup setup = setupOf({{u"txtNumGrupos", u"5"},
                              {u"txtEffectSize(1)", u"0,5"},
                              {u"txtEffectSize(2)", u"0,5"},
                              {u"txtEffectSize(3)", u"0,5"},
                              {u"txtEffectSize(4)", u"0,5"},
                              {u"txtAbandonoGrupo(5)", u"40"}},
                             {12}, 20);
  setup.target = 0.99;
  PowerCurve curve;
  drawPowerCurve(setup, nullptr, curve);
  const CurvePoint& p = curve.points.at(0);
  for (int g = 1; g <= 4; ++g)
    for (int v = 1; v <= 6; ++v) EXPECT_EQ(p.missing.missing[g - 1][v - 1], 0) << g << " " << v;
  int64_t missing = 0, lines = 0;
  for (int v = 1; v <= 6; ++v) {
    missing += p.missing.missing[4][v - 1];
    lines += p.missing.lines[4][v - 1];
  }
  EXPECT_NEAR(double(missing) / double(lines), 0.4, 0.1);
  ASSERT_EQ(p.closedForm.size(), 4u);
  EXPECT_LT(p.closedForm[3], p.closedForm[2] - 0.01);
  EXPECT_DOUBLE_EQ(p.closedForm[0], p.closedForm[2]);
}

// The Monte Carlo check in small: the simulated power at each size within 3
// of its Monte Carlo standard errors of the closed form (tools/
// power_curve_check.sh runs the large one).
TEST(PowerCurve, AgreesWithTheClosedForm) {
  CurveSetup setup = setupOf({}, {10, 25, 45}, 300);
  setup.target = 0.99;  // no search
  PowerCurve curve;
  drawPowerCurve(setup, nullptr, curve);
  ASSERT_EQ(curve.points.size(), 3u);
  for (const CurvePoint& p : curve.points) {
    ASSERT_EQ(p.closedForm.size(), 1u);
    const ComparisonSummary& c = p.summary.comparisons.at(0);
    EXPECT_NEAR(c.power, p.closedForm[0], 3 * c.monteCarloSe) << p.size;
    EXPECT_EQ(p.global.power, c.power);  // two groups: the F test is the t test
  }
}

// The adjusted MMRM on a complete balanced design where the baseline tells
// much (intercept sd 2, slope sd 0,3, error sd 1, visits 0 to 3, slope
// difference 0,4) under Kenward-Roger, within 3 of its Monte Carlo standard
// errors of its closed form (the large run: the report of tamano-muestral).
TEST(PowerCurve, TheAdjustedMmrmAgreesWithItsClosedForm) {
  CurveSetup setup = setupOf({{u"txtNumVisitas", u"4"},
                              {u"txtVisita(1)", u"1"},
                              {u"txtVisita(2)", u"2"},
                              {u"txtVisita(3)", u"3"},
                              {u"txtSdv(0)", u"2"},
                              {u"txtSdv(2)", u"0,3"},
                              {u"txtCov(2)", u"0"},
                              {u"txtSdvError", u"1"},
                              {u"txtEffectSize(1)", u"0,4"}},
                             {10, 30}, 300, 7);
  setup.model = AnalysisModel::AdjustedMmrm;
  setup.rule = DfRule::KenwardRoger;
  setup.target = 0.99;  // no search
  PowerCurve curve;
  drawPowerCurve(setup, nullptr, curve);
  ASSERT_EQ(curve.points.size(), 2u);
  for (const CurvePoint& p : curve.points) {
    ASSERT_EQ(p.closedForm.size(), 1u);
    const ComparisonSummary& c = p.summary.comparisons.at(0);
    EXPECT_EQ(c.tested, 300) << p.size;
    EXPECT_NEAR(c.power, p.closedForm[0], 3 * c.monteCarloSe) << p.size;
  }
}

TEST(PowerCurve, UnequalGroupsGrowWithTheFirst) {
  CurveSetup setup = setupOf({{u"txtNumPacGrupo(0)", u"10"}, {u"txtNumPacGrupo(1)", u"15"}}, {8, 12}, 20);
  setup.growth = {false, {10, 15}};
  setup.target = 0.99;
  PowerCurve curve;
  drawPowerCurve(setup, nullptr, curve);
  EXPECT_EQ(curve.points.at(0).groupSizes, (std::vector<int>{8, 12}));
  EXPECT_EQ(curve.points.at(1).groupSizes, (std::vector<int>{12, 18}));
}

TEST(PowerCurve, RefusesBeforeStartingWhatItCannotDraw) {
  const struct {
    Texts texts;
    const char16_t* control;
  } cases[] = {
      {{{u"txtNumGrupos", u"1"}}, u"txtNumGrupos"},
      {{{u"txtNumReplicas", u"0"}}, u"txtNumReplicas"},
      {{{u"txtNumVisitas", u"11"}}, u"txtNumVisitas"},
      {{{u"txtNumVisitas", u"0"}}, u"txtNumVisitas"},
      {{{u"txtSdvError", u"1E400"}}, u"txtSdvError"},
      {{{u"txtVisita(4)", u"1E400"}}, u"txtVisita(4)"},
      {{{u"txtAbandonoVisita(2)", u"1E400"}}, u"txtAbandonoVisita(2)"},
      {{{u"txtCov(2)", u"3"}}, u""},  // no covariance matrix: the generator's failure
  };
  for (const auto& c : cases) {
    CurveSetup setup = setupOf(c.texts, {10}, 5);
    setup.replicates = setup.in.replicateCount.ok() ? setup.in.replicateCount.get() : 0;
    try {
      checkCurveDesign(setup);
      ADD_FAILURE() << toUtf8(c.control);
    } catch (const RunError& e) {
      if (*c.control) {
        EXPECT_EQ(e.control(), c.control) << toUtf8(e.description());
      }
    }
  }
}

}  // namespace
}  // namespace simensayo
