// The closed-form power of a power curve: the two-sided t test's and the F
// test's power by the noncentral t and F against R's, and the power of the
// slopes model's and the MMRM's comparisons under dropout and every df rule
// against R's expected information summed over every pattern of visits
// (tests/fixtures/power/make_*.R made the tables).

#include "power/closed_form_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/noncentral_t.h"
#include "general_model/general_model_binding.h"
#include "power/power_study.h"

namespace simensayo {
namespace {

TEST(NoncentralT, TheTwoSidedPowerIsRs) {
  // ncp, df, level, R's qt(1 - level / 2, df), R's power
  const struct {
    double ncp, df, level, quantile, power;
  } cases[] = {
      {0, 1, 0.05, 12.7062047361747, 0.05},
      {0.5, 1, 0.05, 12.7062047361747, 0.0560962568326355},
      {4, 1, 0.05, 12.7062047361747, 0.246355587289851},
      {1.3, 2.5, 0.05, 3.57465484200369, 0.140566511826262},
      {2.8, 8, 0.05, 2.30600413520417, 0.689834727080862},
      {-2.2, 18, 0.05, 2.10092204024104, 0.548554082026109},
      {1.3, 458, 0.05, 1.96515709827804, 0.254327327906351},
      {4, 100000, 0.05, 1.95998770753461, 0.979324718936174},
      {-2.2, 1, 0.01, 63.6567411628715, 0.0276887970550826},
      {-2.2, 18, 0.01, 2.87844047273861, 0.282598833681359},
      {2.8, 98, 0.01, 2.62693109575637, 0.570151004237735},
      {4, 458, 0.01, 2.58660636794377, 0.920680805458791},
      {-2.2, 100000, 0.01, 2.57587846990837, 0.353509230207119},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(studentTwoSidedQuantile(c.level, c.df), c.quantile, 1e-9 * c.quantile) << c.df;
    EXPECT_NEAR(twoSidedTPower(c.ncp, c.df, c.level), c.power, 1e-9) << c.ncp << " " << c.df;
  }
  EXPECT_TRUE(std::isnan(twoSidedTPower(1, 0, 0.05)));
  EXPECT_TRUE(std::isnan(twoSidedTPower(1, 10, 1)));
}

TEST(NoncentralT, TheCriticalValueMayComeFromOtherDf) {
  // ncp, the statistic's df, the critical value's df, R's power at 0.05.
  const struct {
    double ncp, df, criticalDf, power;
  } cases[] = {
      {1.3, 14, 62, 0.268492141871874},
      {2.8, 18, 50.5, 0.781764113147033},
      {-2.2, 8, 3.2, 0.269311452342344},
      {4, 38, 38, 0.973630290442142},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(twoSidedTPowerBeyond(c.ncp, c.df, studentTwoSidedQuantile(0.05, c.criticalDf)), c.power, 1e-9)
        << c.ncp << " " << c.df;
}

TEST(NoncentralF, TheFTestsPowerIsRs) {
  // d1, the statistic's d2, the critical value's d2, lambda, level, R's
  // qf(1 - level, d1, critical d2) and pf(q, d1, d2, ncp = lambda, lower.tail = FALSE).
  const struct {
    double d1, d2, criticalD2, lambda, level, quantile, power;
  } cases[] = {
      {1, 10, 10, 3, 0.05, 4.96460274373071, 0.347353697857438},
      {2, 27, 27, 0, 0.05, 3.3541308285292, 0.05},
      {2, 57, 40, 6.5, 0.05, 3.23172699283084, 0.585154376957459},
      {3, 8.5, 8.5, 12, 0.01, 7.26667102306735, 0.302036603895437},
      {4, 200, 210, 30, 0.05, 2.41464186633517, 0.996539253533193},
      {2, 57, 57, 150, 0.05, 3.15884271926064, 1},
  };
  for (const auto& c : cases) {
    const double q = snedecorUpperQuantile(c.level, c.d1, c.criticalD2);
    EXPECT_NEAR(q, c.quantile, 1e-9 * c.quantile) << c.d1 << " " << c.criticalD2;
    EXPECT_NEAR(noncentralFUpper(q, c.d1, c.d2, c.lambda), c.power, 1e-9) << c.d1 << " " << c.lambda;
  }
  // One numerator df: the square of the two-sided t.
  EXPECT_NEAR(noncentralFUpper(4.0, 1, 12, 2.25), twoSidedTPowerBeyond(1.5, 12, 2.0), 1e-9);
  // A huge noncentrality (a tiny error sd) is a power of 1, at once.
  EXPECT_EQ(noncentralFUpper(3.2, 2, 40, 1e14), 1.0);
  EXPECT_TRUE(std::isnan(noncentralFUpper(1, 0, 10, 1)));
  EXPECT_TRUE(std::isnan(noncentralFUpper(1, 2, 10, -1)));
}
// The general-model window's design of the curve: two groups x 6 visits
// (months 0, 1, 3, 6, 9, 12), the window's intercept sd of 0,025 and
// correlation of 0,6, slope sd 0,821, error sd 2,52, slope difference 0,5,
// no dropout, patients of their own.
GeneralModelInputs designOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> more = {},
                            bool mixed = true, bool patients = true, bool monotone = false) {
  WindowState w(powerTable());
  for (auto [c, t] :
       std::initializer_list<std::pair<const char16_t*, const char16_t*>>{{u"txtNumGrupos", u"2"},
                                                                          {u"txtNumVisitas", u"6"},
                                                                          {u"txtSdv(2)", u"0,821"},
                                                                          {u"txtSdvError", u"2,52"},
                                                                          {u"txtEffectSize(1)", u"0,5"},
                                                                          {u"txtAbanonosGenerales", u"0"}})
    w.setText(c, t);
  w.setState(u"chkEfectosIndependientes", 1);
  w.setState(u"chkModelMixte", mixed ? 1 : 0);
  w.setState(u"chkVariacionPaciente", patients ? 1 : 0);
  w.setState(u"chkAbandonoDefinitivo", monotone ? 1 : 0);
  for (auto [c, t] : more) w.setText(c, t);
  return readGeneralModelInputs(bindGeneralModel(w), RegionalSettings::withDecimal(u','));
}

// The window's texts of each design of make_expected_information.R.
GeneralModelInputs designNamed(const std::string& name, int groups) {
  const char16_t* g = groups == 3 ? u"3" : u"2";
  if (name == "complete") return designOf({{u"txtNumGrupos", g}});
  if (name == "monotone10") return designOf({{u"txtAbanonosGenerales", u"10"}}, true, true, true);
  if (name == "intermittent10") return designOf({{u"txtAbanonosGenerales", u"10"}});
  if (name == "visit4") return designOf({{u"txtAbandonoVisita(3)", u"30"}});
  if (name == "lastgroup")
    return designOf({{u"txtNumGrupos", u"3"},
                     {u"txtEffectSize(1)", u"0,25"},
                     {u"txtEffectSize(2)", u"0,5"},
                     {u"txtAbandonoGrupo(3)", u"40"}},
                    true, true, true);
  if (name == "fifthgroup")
    return designOf({{u"txtNumGrupos", u"5"},
                     {u"txtEffectSize(2)", u"0,5"},
                     {u"txtEffectSize(3)", u"0,5"},
                     {u"txtEffectSize(4)", u"0,5"},
                     {u"txtAbandonoGrupo(5)", u"40"}},
                    true, true, true);
  if (name == "formula2") return designOf({{u"txtEffectSize(1)", u"0,05"}}, true, false);
  ADD_FAILURE() << name;
  return designOf();
}

TEST(ClosedFormPower, IsRsExpectedInformationUnderEveryRule) {
  // The design, the analysis, the df rule, the sizes, R's power of each
  // comparison and of the F test (the comparison's with two groups).
  const struct {
    const char *design, *model, *rule;
    std::vector<int> sizes;
    std::vector<double> power;
  } cases[] = {
      {"complete", "pendientes", "clasicos", {10, 10}, {0.269629993989928, 0.269629993989928}},
      {"monotone10", "pendientes", "clasicos", {30, 30}, {0.498868813278742, 0.498868813278742}},
      {"complete", "pendientes", "satterthwaite", {10, 10}, {0.235920177614231, 0.235920177614231}},
      {"monotone10", "pendientes", "satterthwaite", {30, 30}, {0.486810874626503, 0.486810874626503}},
      {"complete", "pendientes", "kenward_roger", {10, 10}, {0.235920177614231, 0.235920177614231}},
      {"monotone10", "pendientes", "kenward_roger", {30, 30}, {0.486810874626503, 0.486810874626503}},
      {"complete", "mmrm", "clasicos", {10, 10}, {0.273465815400581, 0.273465815400581}},
      {"monotone10", "mmrm", "clasicos", {30, 30}, {0.501988530172363, 0.501988530172363}},
      {"complete", "mmrm", "satterthwaite", {10, 10}, {0.238837352276114, 0.238837352276114}},
      {"monotone10", "mmrm", "satterthwaite", {30, 30}, {0.489134434519748, 0.489134434519748}},
      {"complete", "mmrm", "kenward_roger", {10, 10}, {0.238837352276114, 0.238837352276114}},
      {"monotone10", "mmrm", "kenward_roger", {30, 30}, {0.489134434519748, 0.489134434519748}},
      {"intermittent10", "pendientes", "clasicos", {30, 30}, {0.611438560704916, 0.611438560704916}},
      {"visit4", "pendientes", "kenward_roger", {20, 25}, {0.478196999876355, 0.478196999876355}},
      {"lastgroup", "pendientes", "clasicos", {20, 20, 20}, {0.156039846789104, 0.231363035926557, 0.210338629652777}},
      {"lastgroup",
       "pendientes",
       "kenward_roger",
       {20, 20, 20},
       {0.148682287696013, 0.222016971354441, 0.196119886064203}},
      {"formula2", "pendientes", "satterthwaite", {15, 15}, {0.285536095133929, 0.285536095133929}},
      {"intermittent10", "mmrm", "clasicos", {30, 30}, {0.618016953574078, 0.618016953574078}},
      {"visit4", "mmrm", "kenward_roger", {20, 25}, {0.484106388070256, 0.484106388070256}},
      {"lastgroup", "mmrm", "clasicos", {20, 20, 20}, {0.158078070713327, 0.194792823990122, 0.192913002752304}},
      {"lastgroup", "mmrm", "kenward_roger", {20, 20, 20}, {0.150251008323857, 0.18587673716641, 0.178671614352178}},
      {"formula2", "mmrm", "satterthwaite", {15, 15}, {0.354743638103479, 0.354743638103479}},
      {"fifthgroup",
       "pendientes",
       "satterthwaite",
       {12, 12, 12, 12, 12},
       {0.290585217109619, 0.290585217109619, 0.290585217109619, 0.151765340712427, 0.235754202195925}},
      {"fifthgroup",
       "mmrm",
       "satterthwaite",
       {12, 12, 12, 12, 12},
       {0.294293361408655, 0.294293361408655, 0.294293361408655, 0.130306528019628, 0.237941664632933}},
      {"complete", "mmrm_ajustado", "clasicos", {10, 10}, {0.261874539493409, 0.261874539493409}},
      {"complete", "mmrm_ajustado", "satterthwaite", {10, 10}, {0.227570388454885, 0.227570388454885}},
      {"complete", "mmrm_ajustado", "kenward_roger", {10, 10}, {0.227570388454885, 0.227570388454885}},
      {"monotone10", "mmrm_ajustado", "kenward_roger", {30, 30}, {0.480021107355562, 0.480021107355562}},
      {"intermittent10", "mmrm_ajustado", "clasicos", {30, 30}, {0.565054103450606, 0.565054103450606}},
      {"lastgroup",
       "mmrm_ajustado",
       "kenward_roger",
       {20, 20, 20},
       {0.147554965141704, 0.182223251991472, 0.174430942176903}},
  };
  for (const auto& c : cases) {
    const GeneralModelInputs in = designNamed(c.design, static_cast<int>(c.sizes.size()));
    const AnalysisModel model = findAnalysisModel(c.model)->model;
    const DfRule rule = findDfRule(c.rule)->rule;
    const auto power = closedFormPower(in, c.sizes, model, rule, 0.05);
    ASSERT_TRUE(power) << c.design << " " << c.model << " " << c.rule;
    ASSERT_EQ(power->comparisons.size() + 1, c.power.size());
    // The window's numbers are 32-bit floats, as R takes them.
    for (size_t i = 0; i + 1 < c.power.size(); ++i)
      EXPECT_NEAR(power->comparisons[i], c.power[i], 1e-7) << c.design << " " << c.model << " " << c.rule << " " << i;
    EXPECT_NEAR(power->global, c.power.back(), 1e-7) << c.design << " " << c.model << " " << c.rule;
  }
}

// A small MMRM trial: 2 x 8 patients at visits 0, 1, 3, 6, 9, intercept sd
// 1, slope sd 0,4, error sd 1, slope difference 0,4. Its statistic follows a
// t with 14 df under every rule; the classical test rejects beyond the
// quantile of 70 df, and so more often than Kenward-Roger's of 14 (R).
TEST(ClosedFormPower, TheClassicalCriticalValueShowsItsExcess) {
  const GeneralModelInputs in = designOf({{u"txtNumVisitas", u"5"},
                                          {u"txtVisita(4)", u"9"},
                                          {u"txtSdv(0)", u"1"},
                                          {u"txtSdv(2)", u"0,4"},
                                          {u"txtSdvError", u"1"},
                                          {u"txtEffectSize(1)", u"0,4"}});
  const int sizes[] = {8, 8};
  const struct {
    DfRule rule;
    double power;
  } cases[] = {{DfRule::Classical, 0.383226968945952},
               {DfRule::Satterthwaite, 0.333081027045758},
               {DfRule::KenwardRoger, 0.333081027045758}};
  for (const auto& c : cases) {
    const auto power = closedFormPower(in, sizes, AnalysisModel::Mmrm, c.rule, 0.05);
    ASSERT_TRUE(power) << dfRule(c.rule).word;
    EXPECT_NEAR(power->comparisons[0], c.power, 1e-7) << dfRule(c.rule).word;
  }
}

TEST(ClosedFormPower, EachComparisonHasItsOwnTruth) {
  const GeneralModelInputs in =
      designOf({{u"txtNumGrupos", u"3"}, {u"txtEffectSize(1)", u"0"}, {u"txtEffectSize(2)", u"0,5"}});
  const int sizes[] = {46, 46, 46};
  const auto power = closedFormPower(in, sizes, AnalysisModel::RandomSlopes, DfRule::KenwardRoger, 0.05);
  ASSERT_TRUE(power);
  ASSERT_EQ(power->comparisons.size(), 2u);
  // Group 2 has no effect: the level, where the critical value has the
  // statistic's df. Group 3 has the two-group design's effect, with the df
  // of three groups.
  EXPECT_NEAR(power->comparisons[0], 0.05, 1e-9);
  EXPECT_NEAR(power->comparisons[1], 0.795, 1e-3);
  // The classical df (of the lines) are more than the statistic's: that
  // test rejects too often.
  const auto classical = closedFormPower(in, sizes, AnalysisModel::RandomSlopes, DfRule::Classical, 0.05);
  ASSERT_TRUE(classical);
  EXPECT_GT(classical->comparisons[0], 0.051);
}

// 10 % monotone dropout by mechanism optMecanismo(m) with effect beta.
GeneralModelInputs designOfMechanism(int mechanism, const char16_t* beta) {
  WindowState w(powerTable());
  for (auto [c, t] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
           {u"txtNumGrupos", u"2"}, {u"txtAbanonosGenerales", u"10"}, {u"txtEfectoAbandono", beta}})
    w.setText(c, t);
  w.setState(u"chkEfectosIndependientes", 1);
  w.setState(u"chkAbandonoDefinitivo", 1);
  for (int m = 1; m <= 3; ++m) w.setState(elementName(u"optMecanismo", m), m == mechanism ? 1 : 0);
  return readGeneralModelInputs(bindGeneralModel(w), RegionalSettings::withDecimal(u','));
}

TEST(ClosedFormPower, NoneWhereTheDesignHasNoClosedForm) {
  const int sizes[] = {30, 30};
  auto none = [&](const GeneralModelInputs& in, AnalysisModel model, DfRule rule = DfRule::Classical) {
    return !closedFormPower(in, sizes, model, rule, 0.05).has_value();
  };
  for (const DfRuleEntry& r : dfRules()) {
    EXPECT_FALSE(none(designOf(), AnalysisModel::RandomSlopes, r.rule)) << r.word;
    EXPECT_FALSE(none(designOf({{u"txtAbanonosGenerales", u"10"}}), AnalysisModel::Mmrm, r.rule)) << r.word;
  }
  // A dropout by the value: MAR and MNAR with an effect; of 0 it is MCAR.
  EXPECT_TRUE(none(designOfMechanism(2, u"0,5"), AnalysisModel::Mmrm));
  EXPECT_TRUE(none(designOfMechanism(3, u"-1"), AnalysisModel::RandomSlopes));
  EXPECT_FALSE(none(designOfMechanism(3, u"0"), AnalysisModel::RandomSlopes));
  // A last visit that nobody keeps: the MMRM's comparison is not told; the
  // slopes model's still is.
  const GeneralModelInputs gone = designOf({{u"txtAbandonoVisita(5)", u"100"}});
  EXPECT_TRUE(none(gone, AnalysisModel::Mmrm));
  EXPECT_FALSE(none(gone, AnalysisModel::RandomSlopes));
  // The slopes model of a shift; one visit; a field that cannot be read.
  EXPECT_TRUE(none(designOf({}, false), AnalysisModel::RandomSlopes));
  EXPECT_FALSE(none(designOf({}, false), AnalysisModel::Mmrm));
  EXPECT_TRUE(none(designOf({{u"txtNumVisitas", u"1"}}), AnalysisModel::RandomSlopes));
  EXPECT_TRUE(none(designOf({{u"txtSdvError", u"1E400"}}), AnalysisModel::RandomSlopes));
  // More visits than the MMRM's patients can tell apart.
  const int few[] = {3, 3};
  EXPECT_FALSE(closedFormPower(designOf(), few, AnalysisModel::Mmrm, DfRule::Classical, 0.05).has_value());
}

}  // namespace
}  // namespace simensayo
