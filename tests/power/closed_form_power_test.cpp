// The closed-form power of a power curve: the two-sided t test's power by
// the noncentral t against R's, and the slopes model's and the MMRM's
// variance of a comparison against explicit GLS in R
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

// The general-model window's design of the curve: two groups x 6 visits
// (months 0, 1, 3, 6, 9, 12), the window's intercept sd of 0,025 and
// correlation of 0,6, slope sd 0,821, error sd 2,52, slope difference 0,5,
// no dropout, patients of their own.
GeneralModelInputs designOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> more = {},
                            bool mixed = true) {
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
  for (auto [c, t] : more) w.setText(c, t);
  return readGeneralModelInputs(bindGeneralModel(w), RegionalSettings::withDecimal(u','));
}

TEST(ClosedFormPower, IsTheGlsPowerOfTheComparison) {
  // The model, the first group's and the second's patients, R's power by
  // explicit GLS over every patient.
  const struct {
    const char* model;
    int n1, n2;
    double power;
  } cases[] = {
      {"slopes", 10, 10, 0.253466253175373}, {"slopes", 46, 46, 0.799022608425037},
      {"slopes", 47, 47, 0.807443057990851}, {"slopes", 100, 100, 0.985007836562936},
      {"slopes", 30, 45, 0.696445270257553}, {"mmrm", 10, 10, 0.257027463650795},
      {"mmrm", 30, 30, 0.623858024683825},   {"mmrm", 30, 45, 0.703405578386332},
  };
  const GeneralModelInputs in = designOf();
  for (const auto& c : cases) {
    const AnalysisModel model = std::string(c.model) == "mmrm" ? AnalysisModel::Mmrm : AnalysisModel::RandomSlopes;
    const int sizes[] = {c.n1, c.n2};
    const auto power = closedFormPower(in, sizes, model, DfRule::Classical, 0.05);
    ASSERT_TRUE(power) << c.model << " " << c.n1;
    ASSERT_EQ(power->size(), 1u);
    // The window's numbers are 32-bit floats: 0,821 is 0.82099998...
    EXPECT_NEAR((*power)[0], c.power, 1e-6) << c.model << " " << c.n1 << " " << c.n2;
  }
}

TEST(ClosedFormPower, EachComparisonHasItsOwnTruth) {
  const GeneralModelInputs in =
      designOf({{u"txtNumGrupos", u"3"}, {u"txtEffectSize(1)", u"0"}, {u"txtEffectSize(2)", u"0,5"}});
  const int sizes[] = {46, 46, 46};
  const auto power = closedFormPower(in, sizes, AnalysisModel::RandomSlopes, DfRule::Classical, 0.05);
  ASSERT_TRUE(power);
  ASSERT_EQ(power->size(), 2u);
  // Group 2 has no effect: the level. Group 3 has the two-group design's
  // effect, with the df of three groups.
  EXPECT_NEAR((*power)[0], 0.05, 1e-9);
  EXPECT_NEAR((*power)[1], 0.799, 2e-3);
}

TEST(ClosedFormPower, NoneWhereTheDesignHasNoClosedForm) {
  const int sizes[] = {30, 30};
  auto none = [&](const GeneralModelInputs& in, AnalysisModel model, DfRule rule) {
    return !closedFormPower(in, sizes, model, rule, 0.05).has_value();
  };
  EXPECT_FALSE(none(designOf(), AnalysisModel::RandomSlopes, DfRule::Classical));
  EXPECT_TRUE(none(designOf(), AnalysisModel::RandomSlopes, DfRule::KenwardRoger));
  EXPECT_TRUE(none(designOf(), AnalysisModel::Mmrm, DfRule::Satterthwaite));
  // Any dropout, in any group or visit.
  EXPECT_TRUE(none(designOf({{u"txtAbanonosGenerales", u"10"}}), AnalysisModel::RandomSlopes, DfRule::Classical));
  EXPECT_TRUE(none(designOf({{u"txtAbandonoVisita(3)", u"5"}}), AnalysisModel::Mmrm, DfRule::Classical));
  // The slopes model of a shift; one visit; a field that cannot be read.
  EXPECT_TRUE(none(designOf({}, false), AnalysisModel::RandomSlopes, DfRule::Classical));
  EXPECT_TRUE(none(designOf({{u"txtNumVisitas", u"1"}}), AnalysisModel::RandomSlopes, DfRule::Classical));
  EXPECT_TRUE(none(designOf({{u"txtSdvError", u"1E400"}}), AnalysisModel::RandomSlopes, DfRule::Classical));
  // More visits than the MMRM's patients can tell apart.
  const int few[] = {3, 3};
  EXPECT_FALSE(closedFormPower(designOf(), few, AnalysisModel::Mmrm, DfRule::Classical, 0.05).has_value());
}

}  // namespace
}  // namespace simensayo
