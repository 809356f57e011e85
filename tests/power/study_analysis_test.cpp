// The analysis a power study is asked for, and the truth each analysis is
// compared with.

#include "power/study_analysis.h"

#include <gtest/gtest.h>

#include "common/run_error.h"
#include "design/control_captions.h"
#include "general_model/general_model_binding.h"
#include "general_model/window_controls.h"
#include "power/power_study.h"

namespace simensayo {
namespace {

const RegionalSettings kComma = RegionalSettings::withDecimal(u',');

GeneralModelInputs design(std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts,
                          std::initializer_list<std::pair<const char16_t*, int>> boxes = {}) {
  WindowState w(form2Table());
  for (auto [name, text] : texts) w.setText(name, text);
  for (auto [name, state] : boxes) w.setState(name, state);
  return readGeneralModelInputs(bindGeneralModel(w), kComma);
}

// Groups 2 and 3 against 1: slopes 0,5 / 2, 1 / 2 and 2 / 2 per unit of time
// (32-bit, as the run makes them), or shifts 0,5, 1 and 2 under formula 3;
// four visits, the last at time 6.
TEST(StudyAnalysis, EachAnalysisIsComparedWithWhatItEstimates) {
  const auto texts = {std::pair{u"txtVisita(1)", u"2"}, std::pair{u"txtEffectSize(0)", u"0,5"},
                      std::pair{u"txtEffectSize(1)", u"1"}, std::pair{u"txtEffectSize(2)", u"2"},
                      std::pair{u"txtNumVisitas", u"4"}};
  const double d2 = static_cast<double>(1.0f / 2.0f) - static_cast<double>(0.5f / 2.0f);
  const double d3 = static_cast<double>(2.0f / 2.0f) - static_cast<double>(0.5f / 2.0f);
  struct Case {
    const char* formula;
    std::initializer_list<std::pair<const char16_t*, int>> boxes;
    std::vector<double> slopes, lastVisit;
  };
  const Case cases[] = {
      {"1", {}, {d2, d3}, {d2 * 6, d3 * 6}},
      {"2", {{u"chkVariacionPaciente", 0}}, {d2, d3}, {d2 * 6, d3 * 6}},
      // The slope test sees no difference; the MMRM sees the shift.
      {"3", {{u"chkModelMixte", 0}}, {0, 0}, {0.5, 1.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("formula ") + c.formula);
    const GeneralModelInputs in = design(texts, c.boxes);
    EXPECT_EQ(trueDifferences(in, AnalysisModel::RandomSlopes, 3), c.slopes);
    EXPECT_EQ(trueDifferences(in, AnalysisModel::Mmrm, 3), c.lastVisit);
  }
  // The last visit is the design's: with ten visits, time 24.
  EXPECT_EQ(trueDifferences(design({{u"txtNumVisitas", u"10"}, {u"txtEffectSize(1)", u"1"}}), AnalysisModel::Mmrm, 2),
            std::vector<double>{24.0});
}

// The MMRM's truth fails where the run fails on the visits, naming the field.
TEST(StudyAnalysis, TheLastVisitsTruthFailsAsTheRunFails) {
  const struct {
    const char16_t* visits;
    ErrorKind kind;
  } cases[] = {{u"11", ErrorKind::SubscriptOutOfRange}, {u"0", ErrorKind::InvalidArgument}};
  for (const auto& c : cases) {
    try {
      trueDifferences(design({{u"txtNumVisitas", c.visits}}), AnalysisModel::Mmrm, 2);
      ADD_FAILURE() << toUtf8(c.visits);
    } catch (const RunError& e) {
      EXPECT_EQ(e.kind(), c.kind) << toUtf8(c.visits);
    }
  }
  // The slopes model does not read the visits.
  EXPECT_EQ(trueDifferences(design({{u"txtNumVisitas", u"0"}}), AnalysisModel::RandomSlopes, 2).size(), 1u);
}

TEST(StudyAnalysis, TheWindowsOptionsChooseTheModelAndTheRule) {
  WindowState w(powerTable());
  EXPECT_TRUE(analysisChoice(w) == AnalysisChoice{});  // the defaults: today's analysis
  w.setState(u"optAnalisis(2)", 1);
  w.setState(u"optGradosLibertad(3)", 1);
  EXPECT_EQ(w.state(u"optAnalisis(1)"), 0);
  EXPECT_TRUE(analysisChoice(w) == (AnalysisChoice{AnalysisModel::Mmrm, DfRule::KenwardRoger}));
  w.setState(u"optGradosLibertad(3)", 0);  // none selected: the first
  EXPECT_TRUE(analysisChoice(w) == (AnalysisChoice{AnalysisModel::Mmrm, DfRule::Classical}));
  // A window without the options (modelo-general's) is the default.
  EXPECT_TRUE(analysisChoice(WindowState(form2Table())) == AnalysisChoice{});

  // One option per model and rule, named by their place, each with the
  // analysis library's caption.
  for (const AnalysisModelEntry& m : analysisModels()) {
    EXPECT_TRUE(w.has(analysisOption(m.model)));
    EXPECT_EQ(toUtf8(controlCaption(u"Form2", analysisOption(m.model))), m.caption);
  }
  for (const DfRuleEntry& r : dfRules()) {
    EXPECT_TRUE(w.has(dfRuleOption(r.rule)));
    EXPECT_EQ(toUtf8(controlCaption(u"Form2", dfRuleOption(r.rule))), r.caption);
  }
  EXPECT_EQ(analysisOption(AnalysisModel::Mmrm), u"optAnalisis(2)");
  EXPECT_EQ(dfRuleOption(DfRule::Satterthwaite), u"optGradosLibertad(2)");
}

// chkRobusto: off by default, read by the window's choice and the study's
// texts alike; refused, naming it, with a model or a rule without a robust
// form.
TEST(StudyAnalysis, RobustErrorsAreAskedOfAnMmrmWithoutKenwardRoger) {
  WindowState w(powerTable());
  ASSERT_TRUE(w.has(u"chkRobusto"));
  EXPECT_EQ(w.state(u"chkRobusto"), 0);
  EXPECT_EQ(toUtf8(controlCaption(u"Form2", u"chkRobusto")), "Errores estándar robustos (sandwich)");
  w.setState(u"optAnalisis(2)", 1);
  w.setState(u"optGradosLibertad(2)", 1);
  w.setState(u"chkRobusto", 1);
  const AnalysisChoice robust{AnalysisModel::Mmrm, DfRule::Satterthwaite, true};
  EXPECT_TRUE(analysisChoice(w) == robust);
  EXPECT_TRUE(analysisChoice(readStudyInputs(w, RegionalSettings::withDecimal(u','))) == robust);
  EXPECT_NO_THROW(checkRobustChoice(robust));
  EXPECT_NO_THROW(checkRobustChoice({AnalysisModel::Mmrm, DfRule::Classical, true}));
  EXPECT_NO_THROW(checkRobustChoice({AnalysisModel::RandomSlopes, DfRule::KenwardRoger, false}));
  struct Refused {
    AnalysisChoice choice;
    const char* names;  // the other control the message names
  };
  for (const Refused& r : {Refused{{AnalysisModel::Mmrm, DfRule::KenwardRoger, true}, "optGradosLibertad(3)"},
                           Refused{{AnalysisModel::RandomSlopes, DfRule::Satterthwaite, true}, "optAnalisis(1)"},
                           Refused{{AnalysisModel::RandomSlopes, DfRule::Classical, true}, "optAnalisis(1)"}}) {
    try {
      checkRobustChoice(r.choice);
      ADD_FAILURE() << r.names;
    } catch (const RunError& e) {
      const std::string message = toUtf8(e.description());
      EXPECT_NE(message.find("(chkRobusto)"), std::string::npos) << message;
      EXPECT_NE(message.find(r.names), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace simensayo
