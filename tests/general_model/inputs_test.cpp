// The typed reading of a general-model design: what the run, a power study,
// the summary's truth and a plot take from it.

#include "general_model/inputs.h"

#include <gtest/gtest.h>

#include "common/run_error.h"
#include "general_model/general_model_binding.h"

namespace simensayo {
namespace {

const RegionalSettings kComma = RegionalSettings::withDecimal(u',');

ParametrosModelGeneral design(std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts,
                              std::initializer_list<std::pair<const char16_t*, int>> boxes = {}) {
  WindowState w(form2Table());
  for (auto [name, text] : texts) w.setText(name, text);
  for (auto [name, state] : boxes) w.setState(name, state);
  return bindGeneralModel(w);
}

// The truth as the model makes its values: 32-bit slopes per unit of V1's
// time under formulas 1 and 2, a constant shift (no slope difference) under
// formula 3; the group differences of the mean at each visit follow.
TEST(GeneralModelInputs, TheTruthIsTheModels) {
  const auto texts = {std::pair{u"txtVisita(1)", u"3"}, std::pair{u"txtEffectSize(0)", u"0,5"},
                      std::pair{u"txtEffectSize(1)", u"1"}, std::pair{u"txtEffectSize(2)", u"2"}};
  const double d2 = static_cast<double>(1.0f / 3.0f) - static_cast<double>(0.5f / 3.0f);
  const double d3 = static_cast<double>(2.0f / 3.0f) - static_cast<double>(0.5f / 3.0f);
  for (int box : {1, 0}) {
    SCOPED_TRACE(box ? "formula 2" : "formula 1");
    const GeneralModelInputs in = readGeneralModelInputs(design(texts, {{u"chkVariacionPaciente", box}}), kComma);
    EXPECT_EQ(in.trueSlopeDifferences(3), (std::vector<double>{d2, d3}));
    EXPECT_EQ(in.trueMeanDifference(2, 1), 0.0);     // V0, time 0
    EXPECT_EQ(in.trueMeanDifference(3, 3), d3 * 3);  // V2, time 3
  }
  const GeneralModelInputs shift = readGeneralModelInputs(design(texts, {{u"chkModelMixte", 0}}), kComma);
  EXPECT_EQ(shift.trueSlopeDifferences(3), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(shift.trueMeanDifference(2, 1), 0.5);
  EXPECT_EQ(shift.trueMeanDifference(3, 10), 1.5);
}

TEST(GeneralModelInputs, TheTruthFailsAsTheRunFails) {
  const GeneralModelInputs zero = readGeneralModelInputs(design({{u"txtVisita(1)", u"0"}}), kComma);
  try {
    zero.trueSlopeDifferences(2);
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DivisionByZero);
    EXPECT_EQ(e.control(), u"txtVisita(1)");
  }
  const GeneralModelInputs five = readGeneralModelInputs(design({}), kComma);
  EXPECT_THROW(five.trueSlopeDifferences(6), RunError);  // five treatment rows
  // A shift that is no number under regional reading fails formula 3's truth.
  const GeneralModelInputs shift =
      readGeneralModelInputs(design({{u"txtEffectSize(1)", u""}}, {{u"chkModelMixte", 0}}), kComma);
  EXPECT_THROW(shift.trueMeanDifference(2, 1), RunError);
}

// The model's mean of a group at a visit takes the window's means of the
// random effects, and the error's.
TEST(GeneralModelInputs, TheExpectedMeanTakesEveryMean) {
  const GeneralModelInputs in = readGeneralModelInputs(design({{u"Mu", u"10"},
                                                               {u"txtMedia(0)", u"1"},
                                                               {u"txtMedia(2)", u"0,5"},
                                                               {u"txtMediaError", u"0,25"},
                                                               {u"txtVisita(1)", u"2"},
                                                               {u"txtEfectoMedioVisita(1)", u"3"},
                                                               {u"txtEffectSize(1)", u"1"}}),
                                                       kComma);
  // 10 + 1 + (1.5 + 0.5 + 0.5) x 2 + 0.25 for group 2 at V1.
  EXPECT_DOUBLE_EQ(in.expectedMean(2, 2), 16.25);
  EXPECT_DOUBLE_EQ(in.expectedMean(1, 1), 11.25);
}

TEST(GeneralModelInputs, ExpectedLinesCountEveryGroupsPatients) {
  const GeneralModelInputs in = readGeneralModelInputs(design({{u"txtNumReplicas", u"4"},
                                                               {u"txtNumGrupos", u"3"},
                                                               {u"txtNumPacGrupo(0)", u"2"},
                                                               {u"txtNumPacGrupo(1)", u"5"},
                                                               {u"txtNumPacGrupo(2)", u"1"},
                                                               {u"txtNumVisitas", u"6"}},
                                                              {{u"chkNumPac", 0}}),
                                                       kComma);
  EXPECT_EQ(in.linesPerReplicate(), 48);
  EXPECT_EQ(in.expectedLines(), 192);
  EXPECT_EQ(in.expectedLines(2, 3), 96);
  EXPECT_EQ(readGeneralModelInputs(design({{u"txtNumVisitas", u"1E400"}}), kComma).expectedLines(), -1);
}

}  // namespace
}  // namespace simensayo
