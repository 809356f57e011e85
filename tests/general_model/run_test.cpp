// The general-model run over its record, with a scripted random source, a
// generator that returns given effects, and files kept in memory.

#include "general_model/run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/window_state.h"
#include "general_model/general_model_binding.h"
#include "scripts/scripts_binding.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::FakeEnvironment;

// The run appends the dropout percentage to this text exactly as it was typed, so a test expects
// kHeader1 + "10,4" even though the run rounds that value to 10 when it decides dropouts.
const std::string kHeader1 = "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: ";
// The trailing space belongs to the expected line; the comparisons with this header are exact, so
// trimming it would break them.
const std::string kHeader2 = "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ";

// The defaults pass through the window table and the binding, as real input does, so a changed
// default in a window shows up in the counts and values expected below.
ParametrosModelGeneral form2Defaults() { return bindGeneralModel(WindowState(form2Table())); }
ParametrosModelGeneral form3Defaults() { return bindGeneralModel(WindowState(form3Table())); }

// One replicate, one group, one patient with given visits; no dropout; the
// patient's effects as the generator gives them (mean 0, Sdv 1).
ParametrosModelGeneral onePatient(int visits) {
  // Starts from the Form2 defaults and overrides what the hand-worked values depend on. What stays
  // default still matters: the visit slope of 3 and the visit times 0, 1, ... enter the expected
  // numbers.
  ParametrosModelGeneral p = form2Defaults();
  p.sNumReplicas = u"1";
  p.sNumGrupos = u"1";
  p.sNumCasos = u"1";
  // Builds a single digit by character arithmetic, so visits must lie between 0 and 9; 10 would
  // give ':' instead of a number.
  p.sNumVisitas = Text(1, static_cast<char16_t>(u'0' + visits));
  // With no dropout the run still reseeds after each line but takes no scripted number, so a
  // script holds just the draws of the formula under test.
  p.sAbanonosGenerales = u"0";
  p.sMu = u"10";
  p.sMediaError = u"0";
  p.sSdvError = u"2";
  // Index 0 scales the intercept effect and index 2 the slope effect. Form2 has no use for the
  // middle entry, which stays empty. Sdv 1 with mean 0 passes the generator's effects through
  // unchanged.
  p.sSdv = {u"1", u"", u"1"};
  // The decimal comma is deliberate: texts are read with regional settings here, and "1.5" would
  // be read as 15 by formula 3.
  p.sEffectSize[0] = u"1,5";
  return p;
}

// Two draws that make mNormal give mean + sd, and two that give the mean.
constexpr double kPlusOneSd[] = {0.25, 0.60653065971263342};  // sin = 1, r = 1
// The sine of 0 is 0, so the mean comes out whatever the second number is. That second number must
// still be above 0, because its logarithm is taken; a 0.0 there is how the failure tests make a
// normal draw fail.
constexpr double kZero[] = {0.0, 0.5};

// Flattens pairs into the order in which the scripted source hands them out, one pair for each
// normal draw. Each pointer must lead to at least two doubles, since the length is not checked.
std::vector<double> draws(std::initializer_list<const double*> pairs) {
  std::vector<double> d;
  for (const double* p : pairs) d.insert(d.end(), {p[0], p[1]});
  return d;
}

// Looks the file up by the name in the parameters, so it follows a test that changes sBaseDatos.
// Both header lines are included: data starts at index 2.
std::vector<std::string> lines(FakeEnvironment& f, const ParametrosModelGeneral& p) {
  return crlfLines(f.files.files[p.sBaseDatos]);
}

// 2 replicates x 5 groups x 10 patients x 3 visits give 300 lines after the 2 headers. The nesting
// is replicate, group, patient, visit, while the printed columns put the patient before the group,
// so the line starts checked below pin both orders.
TEST(GeneralModelRun, DefaultsWriteTheHeadersAnd300LinesInNestingOrder) {
  FakeEnvironment f;
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form2Defaults();
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  const std::string& bytes = f.files.files[u"Simulacion.txt"];
  ASSERT_GE(bytes.size(), 2u);
  // The last line is terminated too, so a reader can tell a whole line from a cut one.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::vector<std::string> l = crlfLines(bytes);
  ASSERT_EQ(l.size(), 302u);
  EXPECT_EQ(l[0], kHeader1 + "10");
  EXPECT_EQ(l[1], kHeader2);
  EXPECT_EQ(l[2].substr(0, 8), "1 1 1 1 ");
  EXPECT_EQ(l[3].substr(0, 8), "1 1 1 2 ");
  // Index 5 is 2 headers plus the 3 visits of patient 1, so the second column, the patient, moves
  // first.
  EXPECT_EQ(l[5].substr(0, 8), "1 2 1 1 ");
  // Index 32 is 2 + 10 x 3, the first line of group 2: the patient number starts again at 1 and
  // the third column changes.
  EXPECT_EQ(l[32].substr(0, 8), "1 1 2 1 ");
  // Index 152 is 2 + 5 x 10 x 3, where the second replicate begins.
  EXPECT_EQ(l[152].substr(0, 8), "2 1 1 1 ");
  EXPECT_EQ(l[301].substr(0, 9), "2 10 5 3 ");
  EXPECT_EQ(f.outputs.fields[u"txtFijaVisita"], u"3");
  EXPECT_TRUE(f.screen.messages.empty());
  EXPECT_EQ(f.screen.pointerHistory, (std::vector<int>{kHourglass, 0}));
  // One call serves the whole run: the effects are drawn for 10 cases with 2 effects each, not
  // once per replicate or group, and the generator is released again.
  EXPECT_EQ(f.generators.calls, 1);
  EXPECT_EQ(f.generators.released, 1);
  EXPECT_EQ(f.generators.lastN, 2);
  EXPECT_EQ(f.generators.lastCases, 10);
  EXPECT_EQ(f.generators.lastKind, 0);
  // With kind 0 the dispersion entry is the typed value itself; with kind -1 it is multiplied by
  // both standard deviations, as the row one test further down shows.
  EXPECT_DOUBLE_EQ(f.generators.lastDispersion(1, 2), 0.6);
  EXPECT_EQ(f.files.openNow, 0);
}

TEST(GeneralModelRun, Form3DefaultsWrite1500LinesAndShowTheMessageOnceTheFileIsClosed) {
  FakeEnvironment f;
  RunEnvironment env = f.env();
  size_t linesAtMessage = 0;
  // Starts at -1 so that a callback that does not run cannot pass for "no file open".
  int openAtMessage = -1;
  // Takes its measurements while the message is being shown. Checking after the run could not tell
  // whether the file was closed before or after the user saw the message.
  f.screen.onMessage = [&](TextView) {
    linesAtMessage = crlfLines(f.files.files[u"Simulacion.txt"]).size();
    openAtMessage = f.files.openNow;
  };
  ASSERT_TRUE(mSimularModelGeneral(form3Defaults(), env));
  ASSERT_EQ(f.screen.messages, std::vector<Text>{u"Se ha generado correctamente la simulación"});
  EXPECT_EQ(linesAtMessage, 1502u);
  EXPECT_EQ(openAtMessage, 0);
  // The hourglass is still on while the success message is shown and is put back to 0 afterwards.
  EXPECT_EQ(f.screen.pointerAtMessage, std::vector<int>{kHourglass});
  EXPECT_EQ(f.screen.pointer, 0);
  EXPECT_EQ(f.outputs.fields[u"txtFijaVisita"], u"3");
}

TEST(GeneralModelRun, Form3TakesItsSlopeEffectFromRowOne) {
  FakeEnvironment f;
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form3Defaults();
  // Selects covariances, which makes the slope's standard deviation part of the dispersion entry
  // and so reveals which row it was read from.
  p.nTipusMatriu = -1;
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // The typed 0.6 times the two standard deviations, 0.025 and 0.821, gives about 0.0123. Reading
  // the slope from another row would change the product.
  EXPECT_NEAR(f.generators.lastDispersion(1, 2), 0.6 * 0.025 * 0.821, 1e-15);
  EXPECT_EQ(f.generators.lastKind, -1);
}

TEST(GeneralModelRun, Formula1AddsPatientEffectsTimesTheVisitTimeAndTheError) {
  FakeEnvironment f;
  f.random = testing::ScriptedRandom(draws({kPlusOneSd, kZero}));
  f.generators = testing::FixedGenerator({0.5, 0.25});
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = onePatient(2);
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // Visit time 0: alfa + a + e = 10 + 0.5 + 2; visit time 1: 10.5 + (3 + 1.5 + 0.25) x 1 + 0.
  EXPECT_EQ(lines(f, p), (std::vector<std::string>{kHeader1 + "0", kHeader2, "1 1 1 1 12,5", "1 1 1 2 15,25"}));
  // Each line takes two draws for its error and then reseeds for the dropout. The order matters
  // because a scripted sequence is consumed strictly by position.
  EXPECT_EQ(f.random.events, "ddrddr");
}

TEST(GeneralModelRun, TheWindowsMeanAndSdvMoveAndScaleThePatientEffects) {
  FakeEnvironment f;
  f.random = testing::ScriptedRandom(draws({kZero, kZero}));
  f.generators = testing::FixedGenerator({1.0, 1.0});
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = onePatient(2);
  // As in onePatient, the middle entry is unused: index 0 moves the intercept effect and index 2
  // the slope effect.
  p.sMedia = {u"1", u"", u"0,5"};
  p.sSdv = {u"0,5", u"", u"2"};
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // a = 1 x 0.5 + 1 = 1.5; b = 1 x 2 + 0.5 = 2.5.
  std::vector<std::string> l = lines(f, p);
  // At time 0 the slopes vanish and both errors are zero, which leaves 10 + 1.5.
  EXPECT_EQ(l[2], "1 1 1 1 11,5");
  // At time 1 the visit slope 3, the treatment slope 1.5 and the patient's slope 2.5 add 7 to the
  // 11.5 of the first visit.
  EXPECT_EQ(l[3], "1 1 1 2 18,5");
}

TEST(GeneralModelRun, Formula2IsTheGenericDrawPlusTheFixedSlopes) {
  FakeEnvironment f;
  f.random = testing::ScriptedRandom(draws({kPlusOneSd, kZero}));
  // Effects this large would be obvious in the output, so the expected values also prove that this
  // formula ignores the patient effects.
  f.generators = testing::FixedGenerator({100.0, 100.0});
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = onePatient(2);
  p.bVariacionPaciente = 0;
  p.sSdvModel = u"1";
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // The first draw is one sd above the mean: 10 + 1. At time 0 the slopes add nothing.
  EXPECT_EQ(lines(f, p)[2], "1 1 1 1 11");
  // The second draw gives the mean 10, and time 1 adds the visit slope 3 and the treatment slope
  // 1.5.
  EXPECT_EQ(lines(f, p)[3], "1 1 1 2 14,5");

  // As a coefficient of variation: s = 5 x 10 / 100 = 0.5.
  FakeEnvironment g;
  g.random = testing::ScriptedRandom(draws({kPlusOneSd}));
  RunEnvironment env2 = g.env();
  // The spread now comes from the percentage of the mean instead of sSdvModel, which is still "1".
  // The result 10,5 rather than 11 shows which of the two was used.
  p.bModoCV = 1;
  p.sNumVisitas = u"1";
  ASSERT_TRUE(mSimularModelGeneral(p, env2));
  EXPECT_EQ(lines(g, p)[2], "1 1 1 1 10,5");
}

TEST(GeneralModelRun, Formula3ShiftsByTheEffectSizeAndScalesTheFreshDraw) {
  FakeEnvironment f;
  // Line 1: e = +2, Y = 10 + 1, z = 1 (rho 1: no z part).
  // Line 2: e = 0, Y = 10, z = 1 (rho 0,75: half of z).
  f.random = testing::ScriptedRandom(draws({kPlusOneSd, kPlusOneSd, kPlusOneSd, kZero, kZero, kPlusOneSd}));
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = onePatient(2);
  p.bModelMixte = 0;
  // The correlation is indexed by visit, so the two lines of the one patient use different values.
  p.sCorrelacion[0] = u"1";
  p.sCorrelacion[1] = u"0,75";
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // Base draw 11, effect size 1.5 and error 2 add up to 14.5.
  EXPECT_EQ(lines(f, p)[2], "1 1 1 1 14,5");
  // 10 + 1.5 + half of z gives 12. Neither the visit slope nor the time enters this formula,
  // although this line is at time 1.
  EXPECT_EQ(lines(f, p)[3], "1 1 1 2 12");
  // Three normal draws make six numbers per line, in the order error, base value, z, followed by
  // the dropout's reseed.
  EXPECT_EQ(f.random.events, "ddddddrddddddr");
}

TEST(GeneralModelRun, Formula3ReadsTheEffectSizeRegionallyAndTheSlopesTolerantly) {
  FakeEnvironment f;
  f.random = testing::ScriptedRandom(draws({kZero, kZero, kZero}));
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = onePatient(1);
  p.bModelMixte = 0;
  p.sEffectSize[0] = u"1.5";  // a group separator under a decimal comma: 15
  p.sVisita[1] = u"2";
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // 10 + 15: the full stop was taken as a group separator. A value of 11,5 would mean that the
  // text had been read with a decimal point.
  EXPECT_EQ(lines(f, p)[2], "1 1 1 1 25");
  // The visit effect 3 is divided by the time of sVisita[1], here 2, and written back with a
  // decimal comma. This happens even though the run has a single visit and does not reach that
  // time.
  EXPECT_EQ(f.outputs.fields[u"txtFijaVisita"], u"1,5");
}

TEST(GeneralModelRun, VisitSlopeAndTreatmentSlopesArePerUnitOfTheFirstVisitsTime) {
  FakeEnvironment f;
  // An empty script with a fallback of 0.5 serves any number of draws. Their values do not matter
  // because the error's sd is 0 and the patient effects are zero.
  f.random = testing::ScriptedRandom({}, 0.5);
  f.generators = testing::FixedGenerator({0.0, 0.0});
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form2Defaults();
  p.sNumReplicas = u"1";
  p.sNumCasos = u"1";
  p.sSdvError = u"0";
  p.sAbanonosGenerales = u"0";
  p.sNumVisitas = u"2";
  p.sVisita[1] = u"2";
  p.sMu = u"0";
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  EXPECT_EQ(f.outputs.fields[u"txtFijaVisita"], u"1,5");
  // At time 2 the value is (1.5 + effect size / 2) x 2.
  std::vector<std::string> l = lines(f, p);
  // The effect sizes are 0, 1, 2, 3 and 1. For group 2 that gives (1.5 + 1/2) x 2 = 4; for group
  // 4, (1.5 + 3/2) x 2 = 6.
  const char* expected[] = {"3", "4", "5", "6", "4"};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(l[2 + 2 * g + 1], "1 1 " + std::to_string(g + 1) + " 2 " + expected[g]);
    // At time 0 with Mu 0 nothing is left, so each group starts from the same 0.
    EXPECT_EQ(l[2 + 2 * g], "1 1 " + std::to_string(g + 1) + " 1 0");
  }
}

TEST(GeneralModelRun, PatientEffectsAreSharedAcrossReplicatesAndGroups) {
  FakeEnvironment f;
  // Gives each patient a distinct, recognisable intercept and slope. The matrix is indexed from 1,
  // with the intercept in column 1 and the slope in column 2.
  f.generators.fill = [](int32_t, int32_t cases, Matrix&, Matrix& e, int16_t) {
    for (int32_t i = 1; i <= cases; ++i) {
      e(i, 1) = i * 0.1;
      e(i, 2) = i * 0.01;
    }
  };
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form2Defaults();
  p.sSdv = {u"1", u"", u"1"};
  // Without error and dropout the lines depend on the patient effects and fixed slopes alone, so
  // equal lines prove shared effects.
  p.sSdvError = u"0";
  p.sAbanonosGenerales = u"0";
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  std::vector<std::string> l = lines(f, p);
  ASSERT_EQ(l.size(), 302u);
  // The same place in replicate 2 lies 150 lines further on. Dropping the first character removes
  // the replicate number, the one column that should differ.
  for (size_t k = 2; k < 152; ++k) EXPECT_EQ(l[k].substr(1), l[k + 150].substr(1)) << k;
  // Group 2 minus group 1 at the third visit (time 3): (1 - 0) x 3.
  auto valueOf = [](const std::string& line) {
    // The value is the last column, and its decimal comma must become a point before std::stod
    // reads it.
    std::string v = line.substr(line.rfind(' ') + 1);
    for (char& c : v)
      if (c == ',') c = '.';
    return std::stod(v);
  };
  // The patient's own effects cancel out between the groups because patient 1 has the same ones in
  // both. The tolerance allows for the limited precision of the written values.
  EXPECT_NEAR(valueOf(l[2 + 30 + 2]) - valueOf(l[2 + 2]), 3.0, 1e-4);
}

// The percentage is rounded to a whole number, halves to the even neighbour, and the line is
// dropped when the draw is below it. So 10,4 acts as 10 (0.095 drops, 0.1 stays), 2,5 acts as 2
// and 0,5 as 0.
TEST(GeneralModelRun, DropoutIsDecidedOnEveryLineFromTheRoundedPercentage) {
  struct Case {
    const char16_t* percentage;
    double draw;
    bool dropped;
  } cases[] = {
      {u"0", 0.0, false},   {u"100", 0.99, true},  {u"10,4", 0.095, true}, {u"10,4", 0.1, false},
      {u"0,5", 0.0, false}, {u"2,5", 0.015, true}, {u"2,5", 0.02, false},  {u"100,4", 0.99, true},
  };
  for (const Case& c : cases) {
    FakeEnvironment f;
    // The first pair makes the line's error zero; the third number is the one the dropout
    // compares.
    f.random = testing::ScriptedRandom({0.0, 0.5, c.draw});
    RunEnvironment env = f.env();
    ParametrosModelGeneral p = onePatient(1);
    p.sAbanonosGenerales = c.percentage;
    ASSERT_TRUE(mSimularModelGeneral(p, env));
    std::vector<std::string> l = lines(f, p);
    // The header keeps the typed text, for example 10,4, not the rounded value used in the
    // decision.
    EXPECT_EQ(l[0], kHeader1 + toUtf8(c.percentage));
    // A dropped visit keeps its line and its leading columns; a full stop stands in place of the
    // value, so dropout does not change the line count.
    EXPECT_EQ(l[2] == "1 1 1 1 .", c.dropped) << toUtf8(c.percentage) << " " << l[2];
  }
}

// An empty count reads as 0, and fractions round half to even: 2,5 gives 2 and 3.5 gives 4.
// Unbalanced groups use their own sizes, and sizes beyond the group count are ignored: (1 + 2 + 3)
// patients x 2 visits = 12.
TEST(GeneralModelRun, LineCounts) {
  struct Case {
    const char16_t *replicas, *groups, *cases, *visits;
    int balanced;
    std::array<const char16_t*, 5> sizes;
    size_t dataLines;
  } cases[] = {
      {u"2", u"5", u"10", u"3", 1, {}, 300},
      {u"", u"5", u"10", u"3", 1, {}, 0},
      {u"0", u"5", u"10", u"3", 1, {}, 0},
      {u"2,5", u"1", u"1", u"1", 1, {}, 2},
      {u"2.5", u"1", u"1", u"1", 1, {}, 2},
      {u"3.5", u"1", u"1", u"1", 1, {}, 4},
      {u"2", u"5", u"10", u"0", 1, {}, 0},
      {u"2", u"5", u"10", u"3", 0, {u"0", u"0", u"0", u"0", u"0"}, 0},
      {u"1", u"3", u"5", u"2", 0, {u"1", u"2", u"3", u"9", u"9"}, 12},
      {u"1", u"2", u"3", u"10", 1, {}, 60},
      // Counts of exactly 32,767 end their loops normally.
      {u"1", u"1", u"32767", u"1", 1, {}, 32767},
      {u"32767", u"1", u"1", u"1", 1, {}, 32767},
      {u"1", u"1", u"32767", u"1", 0, {u"32767"}, 32767},
  };
  for (const Case& c : cases) {
    FakeEnvironment f;
    RunEnvironment env = f.env();
    ParametrosModelGeneral p = form2Defaults();
    p.sNumReplicas = c.replicas;
    p.sNumGrupos = c.groups;
    p.sNumCasos = c.cases;
    p.sNumVisitas = c.visits;
    p.bNumPacBalanceado = c.balanced;
    // A null entry keeps the default size, which is why the balanced rows can pass an empty list.
    for (size_t g = 0; g < 5; ++g)
      if (c.sizes[g]) p.sNumPacGrupo[g] = c.sizes[g];
    ASSERT_TRUE(mSimularModelGeneral(p, env)) << toUtf8(c.replicas) << " " << toUtf8(c.cases);
    EXPECT_EQ(lines(f, p).size(), 2 + c.dataLines) << toUtf8(c.replicas) << " " << toUtf8(c.cases);
    // The generator runs and the visit slope is shown even when no data line follows, since both
    // steps come before the loops.
    EXPECT_EQ(f.generators.calls, 1);
    EXPECT_EQ(f.outputs.fields[u"txtFijaVisita"], u"3");
  }
}

TEST(GeneralModelRun, AGreyCheckBoxCountsAsNotTicked) {
  FakeEnvironment f;
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = onePatient(1);
  // State 2 is the grey state. Treating any nonzero value as ticked would select a mixed formula,
  // which draws two numbers for this line instead of six.
  p.bModelMixte = 2;  // formula 3: six draws, then the dropout's reseed
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  EXPECT_EQ(f.random.events, "ddddddr");
}

// Each failure: where the run stops and what the data file holds afterwards.
struct FailureCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and consist of
  // characters GoogleTest accepts in names.
  const char* name;
  // Changes the parameters, the fakes or both, starting from the Form2 defaults without dropout.
  std::function<void(ParametrosModelGeneral&, FakeEnvironment&)> setUp;
  ErrorKind kind;
  // The count includes the two headers; rows write it as 2 + data lines to show how far the walk
  // got.
  int linesAfter;              // -1: the file was never opened
  // Marks whether the run got past the visit slope: null for failures up to and including that
  // step, "3" for those that come later.
  const char16_t* fijaVisita;  // nullptr: not written
};

class GeneralModelFailure : public ::testing::TestWithParam<FailureCase> {};

// Whatever the stage, a failure must leave the same state: one message, the pointer restored,
// generators released and files closed. What differs per row is the error, the lines kept and
// whether the visit slope was already shown.
TEST_P(GeneralModelFailure, StopsWhereItShouldAndKeepsTheLinesBefore) {
  const FailureCase& c = GetParam();
  FakeEnvironment f;
  ParametrosModelGeneral p = form2Defaults();
  // Keeps dropout draws out of the scripted sequences, so that a row can place a failing draw at
  // an exact line.
  p.sAbanonosGenerales = u"0";
  c.setUp(p, f);
  RunEnvironment env = f.env();
  EXPECT_FALSE(mSimularModelGeneral(p, env));
  ASSERT_EQ(f.screen.messages.size(), 1u);
  const std::string message = toUtf8(f.screen.messages[0]);
  // A search limited to position 0 tests that the message begins with this text.
  EXPECT_EQ(message.rfind("Se ha producido el error: ", 0), 0u) << message;
  EXPECT_NE(message.find(toUtf8(describe(c.kind))), std::string::npos) << message;
  EXPECT_EQ(f.screen.pointerHistory, (std::vector<int>{kHourglass, 0}));
  // Compares the two counts instead of expecting 1, because some rows fail before a generator is
  // created and others after.
  EXPECT_EQ(f.generators.created, f.generators.released);
  EXPECT_EQ(f.files.openNow, 0);
  if (c.linesAfter < 0) {
    EXPECT_TRUE(f.files.opened.empty());
  } else {
    std::vector<std::string> l = crlfLines(f.files.files[p.sBaseDatos]);
    EXPECT_EQ(static_cast<int>(l.size()), c.linesAfter);
    // Lines cut short or left blank by the stop would show up here; the count alone would not
    // reveal a blank one.
    for (const std::string& line : l) EXPECT_FALSE(line.empty());
  }
  if (c.fijaVisita) {
    EXPECT_EQ(f.outputs.fields[u"txtFijaVisita"], Text(c.fijaVisita));
  } else {
    EXPECT_EQ(f.outputs.fields.count(u"txtFijaVisita"), 0u);
  }
}

using P = ParametrosModelGeneral;
using F = FakeEnvironment;

INSTANTIATE_TEST_SUITE_P(
    EveryRow, GeneralModelFailure,
    ::testing::Values(
        FailureCase{"dispersion", [](P& p, F&) { p.sCovEfectos = Text(40000, u'1'); },
                    ErrorKind::Overflow, -1, nullptr},
        FailureCase{"negativeCases", [](P& p, F&) { p.sNumCasos = u"-1"; },
                    ErrorKind::SubscriptOutOfRange, -1, nullptr},
        FailureCase{"hugeCases", [](P& p, F&) { p.sNumCasos = u"2000000000"; },
                    ErrorKind::OutOfMemory, -1, nullptr},
        FailureCase{"casesBeyond32Bits", [](P& p, F&) { p.sNumCasos = u"3e9"; },
                    ErrorKind::Overflow, -1, nullptr},
        FailureCase{"generator", [](P&, F& f) { f.generators.failWith = true; },
                    ErrorKind::InvalidArgument, -1, nullptr},
        FailureCase{"visitOneIsZero", [](P& p, F&) { p.sVisita[1] = u"0"; },
                    ErrorKind::DivisionByZero, -1, nullptr},
        FailureCase{"visitSlopeTooLarge", [](P& p, F&) { p.sEfectoMedioVisita[1] = u"1e39"; },
                    ErrorKind::Overflow, -1, nullptr},
        FailureCase{"treatmentSlopeTooLarge", [](P& p, F&) { p.sEffectSize[2] = u"1e39"; },
                    ErrorKind::Overflow, -1, u"3"},
        FailureCase{"noGroups", [](P& p, F&) { p.sNumGrupos = u"0"; },
                    ErrorKind::SubscriptOutOfRange, -1, u"3"},
        FailureCase{"emptyGroups", [](P& p, F&) { p.sNumGrupos = u""; },
                    ErrorKind::SubscriptOutOfRange, -1, u"3"},
        FailureCase{"sixGroups", [](P& p, F&) { p.sNumGrupos = u"6"; },
                    ErrorKind::SubscriptOutOfRange, -1, u"3"},
        FailureCase{"groupsBeyond16Bits", [](P& p, F&) { p.sNumGrupos = u"40000"; },
                    ErrorKind::Overflow, -1, u"3"},
        FailureCase{"pathRefused", [](P&, F& f) { f.files.refuseOpen = true; },
                    ErrorKind::PathNotFound, -1, u"3"},
        // The texts make these certain before the first patient's lines
        // are whole: the file is never emptied.
        FailureCase{"replicasBeyond16Bits", [](P& p, F&) { p.sNumReplicas = u"40000"; },
                    ErrorKind::Overflow, -1, u"3"},
        FailureCase{"patientsBeyond16Bits", [](P& p, F&) { p.sNumCasos = u"40000"; },
                    ErrorKind::Overflow, -1, u"3"},
        FailureCase{"groupSizeBeyond16Bits",
                    [](P& p, F&) {
                      p.bNumPacBalanceado = 0;
                      // Group 1 writes its one patient's 3 visits before the size of group 2 is
                      // read, hence 2 + 3 lines.
                      p.sNumPacGrupo = {u"1", u"40000", u"0", u"0", u"0"};
                    },
                    ErrorKind::Overflow, 2 + 3, u"3"},
        FailureCase{"visitsBeyond16Bits", [](P& p, F&) { p.sNumVisitas = u"40000"; },
                    ErrorKind::Overflow, -1, u"3"},
        FailureCase{"elevenVisits", [](P& p, F&) { p.sNumVisitas = u"11"; },
                    ErrorKind::SubscriptOutOfRange, -1, u"3"},
        FailureCase{"groupLargerThanTheCases",
                    [](P& p, F&) {
                      p.bNumPacBalanceado = 0;
                      p.sNumCasos = u"2";
                      // Effects exist for 2 cases, so the first two patients are written whole and
                      // the third has no row to read: 2 x 3 data lines stay.
                      p.sNumPacGrupo = {u"3", u"0", u"0", u"0", u"0"};
                    },
                    ErrorKind::SubscriptOutOfRange, 2 + 2 * 3, u"3"},
        FailureCase{"formula3EmptyEffectSize",
                    [](P& p, F&) {
                      p.bModelMixte = 0;
                      // Index 1 is group 2. Formula 3 rejects the empty text, but only when that
                      // group is reached, after the 10 x 3 lines of group 1.
                      p.sEffectSize[1] = u"";
                    },
                    ErrorKind::TypeMismatch, 2 + 30, u"3"},
        FailureCase{"formula3CorrelationAboveOne",
                    [](P& p, F&) {
                      p.bModelMixte = 0;
                      // A correlation must lie between 0 and 1. Unlike an effect size of a later
                      // group, it is used by the first patient, so the run stops before it opens
                      // the file.
                      p.sCorrelacion[1] = u"1,5";
                    },
                    ErrorKind::InvalidArgument, -1, u"3"},
        FailureCase{"formula3NegativeCorrelation",
                    [](P& p, F&) {
                      p.bModelMixte = 0;
                      p.sCorrelacion[2] = u"-0,1";
                    },
                    ErrorKind::InvalidArgument, -1, u"3"},
        FailureCase{"normalDrawFails",
                    [](P&, F& f) {
                      // Three pairs serve three lines. The 0.0 in the last pair makes the third
                      // draw fail, so the first two visits of patient 1 remain.
                      f.random = testing::ScriptedRandom({0.1, 0.5, 0.1, 0.5, 0.1, 0.0});
                    },
                    ErrorKind::InvalidArgument, 2 + 2, u"3"},
        // A failure of the draws before a certain one of the texts (a time
        // at the third visit) keeps its place: the header stays.
        FailureCase{"drawFailsBeforeAnUnreadableTime",
                    [](P& p, F& f) {
                      p.sVisita[2] = u"1e400";
                      // The very first normal draw fails. With working draws, an unreadable time
                      // for the third visit alone stops the run before the file is opened, as the
                      // field table below shows.
                      f.random = testing::ScriptedRandom({0.1, 0.0});
                    },
                    ErrorKind::InvalidArgument, 2, u"3"},
        FailureCase{"normalDrawBeyondTheRange", [](P& p, F&) { p.sSdvError = u"1e308"; },
                    ErrorKind::Overflow, 2, u"3"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A failure that comes from one field names its control, whichever point of
// the run reads it: before the file, at the first line, or where the walk of
// a replicate first uses it. Failures of two fields or of none name none.
struct FieldFailure {
  const char* name;
  // Chooses the window whose controls are filled in, since the two forms keep the slope's mean and
  // Sdv in different rows: index 2 in Form2, index 1 in Form3.
  const WindowTable& (*window)();
  // Controls and the texts typed into them. The order counts when an overflow names no control,
  // because the message must then mention the first field listed here.
  std::vector<std::pair<Text, Text>> texts;
  // States of check boxes and option buttons, applied after the texts.
  std::vector<std::pair<Text, int>> boxes;
  const char16_t* control;  // u"": none
  // The size of a bad number moves the stopping point. Mu as 1e400 does not fit 64 bits and stops
  // the run before the file; as 1E39 it fits 64 bits but not a 32-bit float, so it fails at the
  // first line, with both headers already written.
  int linesAfter;           // header lines included; -1: the file was never opened
  // Arranges failures that no text can cause, such as a refused file or a full disk. Rows that
  // omit it get null, and the test skips the call.
  void (*machine)(FakeEnvironment&) = nullptr;
};

// GoogleTest finds this by argument lookup and prints the row's name; otherwise it would dump the
// raw bytes of the struct.
void PrintTo(const FieldFailure& c, std::ostream* os) { *os << c.name; }

class GeneralModelFieldFailure : public ::testing::TestWithParam<FieldFailure> {};

// The values go through the window and its binding, unlike in the previous table, which edits the
// parameters directly. That path is what lets the run connect a bad value with the control it came
// from.
TEST_P(GeneralModelFieldFailure, NamesTheFieldItComesFrom) {
  const FieldFailure& c = GetParam();
  WindowState w(c.window());
  for (const auto& [name, text] : c.texts) w.setText(name, text);
  for (const auto& [name, state] : c.boxes) w.setState(name, state);
  const ParametrosModelGeneral p = bindGeneralModel(w);
  FakeEnvironment f;
  if (c.machine) c.machine(f);
  RunEnvironment env = f.env();
  EXPECT_FALSE(mSimularModelGeneral(p, env));
  ASSERT_EQ(f.screen.messages.size(), 1u);
  // Exactly one entry is expected in either case: a failure that belongs to no single field
  // reports an empty name, not an empty list.
  EXPECT_EQ(f.screen.failedControls, std::vector<Text>{Text(c.control)}) << toUtf8(f.screen.messages[0]);
  // An overflow comes from a conversion that knows no field: its message
  // says which, in the batch command as in the windows.
  const Text& message = f.screen.messages[0];
  if (message.find(u"Desbordamiento") != Text::npos) {
    // Without a control to name, the first listed field has to appear in the text. The checked
    // at() makes an overflow row with neither a control nor texts fail the test.
    const Text named = *c.control ? Text(c.control) : c.texts.at(0).first;
    EXPECT_NE(message.find(named), Text::npos) << toUtf8(message);
    // One row types a hundred thousand digits into Mu; the message must stay readable all the
    // same.
    EXPECT_LT(message.size(), 300u) << "a long text is quoted in part";
  }
  if (c.linesAfter < 0) EXPECT_TRUE(f.files.opened.empty());
  else EXPECT_EQ(static_cast<int>(lines(f, p).size()), c.linesAfter);
}

using Texts = std::vector<std::pair<Text, Text>>;
using Boxes = std::vector<std::pair<Text, int>>;
// Sets both option buttons, so the outcome does not depend on one clearing the other. Under
// covariances the slope's Sdv enters the dispersion matrix, so an unreadable one fails before the
// file is opened.
const Boxes kCovariances = {{u"optTipusMatriu(1)", 1}, {u"optTipusMatriu(2)", 0}};
// Without variation between patients the run uses the generic draw, whose spread comes from
// txtSdvModel or, with chkCV ticked, from txtCV and Mu together.
const Boxes kFormula2 = {{u"chkVariacionPaciente", 0}};
// Leaves the mixed model, so correlations and effect sizes are read by the stricter rules of
// formula 3.
const Boxes kFormula3 = {{u"chkModelMixte", 0}};

// Form2's defaults: 2 replicates of 5 groups of 10 patients, 3 visits.
INSTANTIATE_TEST_SUITE_P(
    EveryReadingPoint, GeneralModelFieldFailure,
    ::testing::Values(
        // Before the file.
        FieldFailure{"replicatesBeyond64Bits", form2Table, {{u"txtNumReplicas", u"1e400"}}, {}, u"txtNumReplicas", -1},
        FieldFailure{"correlationBeyond64Bits", form2Table, {{u"txtCov(2)", u"1e400"}}, {}, u"txtCov(2)", -1},
        FieldFailure{"slopeSdvOfACovariance", form2Table, {{u"txtSdv(2)", u"1e400"}}, kCovariances, u"txtSdv(2)", -1},
        FieldFailure{
            "slopeSdvOfACovarianceRowOne", form3Table, {{u"txtSdv(1)", u"1e400"}}, kCovariances, u"txtSdv(1)", -1},
        FieldFailure{"covarianceBeyondTheRange",
                     form2Table,
                     {{u"txtCov(2)", u"1e300"}, {u"txtSdv(0)", u"1e300"}},
                     kCovariances,
                     u"",
                     -1},
        FieldFailure{"negativeCases", form2Table, {{u"txtNumCasos", u"-1"}}, {}, u"txtNumCasos", -1},
        FieldFailure{"interceptMeanBeyond32Bits", form2Table, {{u"txtMedia(0)", u"1e39"}}, {}, u"txtMedia(0)", -1},
        FieldFailure{"slopeMeanBeyond32Bits", form3Table, {{u"txtMedia(1)", u"1e39"}}, {}, u"txtMedia(1)", -1},
        FieldFailure{
            "generator", form2Table, {}, {}, u"", -1, [](FakeEnvironment& f) { f.generators.failWith = true; }},
        FieldFailure{"visitOneAtTimeZero", form2Table, {{u"txtVisita(1)", u"0"}}, {}, u"txtVisita(1)", -1},
        FieldFailure{"visitEffectBeyond64Bits",
                     form3Table,
                     {{u"txtEfectoMedioVisita(1)", u"1e400"}},
                     {},
                     u"txtEfectoMedioVisita(1)",
                     -1},
        FieldFailure{
            "slopeOfTwoFieldsBeyond32Bits", form2Table, {{u"txtEffectSize(2)", u"1e39"}}, {}, u"txtEffectSize(2)", -1},
        FieldFailure{"visitOneNextToZero", form2Table, {{u"txtVisita(1)", u"1E-300"}}, {}, u"txtVisita(1)", -1},
        // A field read in 64 bits that a line takes into a 32-bit float.
        FieldFailure{"muBeyond32BitsAtTheFirstLine", form2Table, {{u"Mu", u"1E39"}}, {}, u"Mu", 2},
        FieldFailure{"errorMeanBeyond32Bits", form2Table, {{u"txtMediaError", u"-1E39"}}, {}, u"txtMediaError", 2},
        FieldFailure{"timeOfV2Beyond32Bits", form2Table, {{u"txtVisita(2)", u"1E39"}}, {}, u"txtVisita(2)", 4},
        FieldFailure{"muOfAHundredThousandDigits", form2Table, {{u"Mu", Text(100000, u'9')}}, {}, u"Mu", -1},
        FieldFailure{
            "dropoutBeyond64Bits", form2Table, {{u"txtAbanonosGenerales", u"1E400"}}, {}, u"txtAbanonosGenerales", -1},
        FieldFailure{"sixGroups", form2Table, {{u"txtNumGrupos", u"6"}}, {}, u"txtNumGrupos", -1},
        FieldFailure{"noGroups", form3Table, {{u"txtNumGrupos", u"0"}}, {}, u"txtNumGrupos", -1},
        FieldFailure{"fileRefused",
                     form2Table,
                     {},
                     {},
                     u"txtBaseDatos",
                     -1,
                     [](FakeEnvironment& f) { f.files.refuseOpen = true; }},
        // At the first line, or where the first patient's lines read it: the
        // texts make these certain before the first patient's lines are
        // whole, so the file is never emptied.
        FieldFailure{"replicatesBeyond16Bits", form2Table, {{u"txtNumReplicas", u"40000"}}, {}, u"txtNumReplicas", -1},
        FieldFailure{"alfaBeyond64Bits", form2Table, {{u"Mu", u"1e400"}}, {}, u"Mu", -1},
        FieldFailure{"errorSdvBeyond64Bits", form3Table, {{u"txtSdvError", u"1e400"}}, {}, u"txtSdvError", -1},
        FieldFailure{
            "dropoutBeyond32Bits", form2Table, {{u"txtAbanonosGenerales", u"1e39"}}, {}, u"txtAbanonosGenerales", -1},
        FieldFailure{"visitsBeyond16Bits", form2Table, {{u"txtNumVisitas", u"40000"}}, {}, u"txtNumVisitas", -1},
        FieldFailure{"groupSizeBeyond16Bits",
                     form2Table,
                     {{u"txtNumPacGrupo(0)", u"40000"}},
                     {{u"chkNumPac", 0}},
                     u"txtNumPacGrupo(0)",
                     -1},
        FieldFailure{"genericSdvBeyond32Bits", form2Table, {{u"txtSdvModel", u"1e39"}}, kFormula2, u"txtSdvModel", -1},
        FieldFailure{"cvBeyond64Bits",
                     form2Table,
                     {{u"txtCV", u"1e400"}},
                     {{u"chkVariacionPaciente", 0}, {u"chkCV", 1}},
                     u"txtCV",
                     -1},
        FieldFailure{"cvOfAlfaBeyond64Bits",
                     form2Table,
                     {{u"Mu", u"1e400"}},
                     {{u"chkVariacionPaciente", 0}, {u"chkCV", 1}},
                     u"Mu",
                     -1},
        FieldFailure{"cvTimesAlfaBeyond32Bits",
                     form2Table,
                     {{u"Mu", u"1e30"}, {u"txtCV", u"1e30"}},
                     {{u"chkVariacionPaciente", 0}, {u"chkCV", 1}},
                     u"",
                     -1},
        FieldFailure{
            "visitTimeOfV2AtTheThirdVisit", form2Table, {{u"txtVisita(2)", u"1e400"}}, {}, u"txtVisita(2)", -1},
        FieldFailure{"elevenVisits", form2Table, {{u"txtNumVisitas", u"11"}}, {}, u"txtNumVisitas", -1},
        FieldFailure{"formula3NegativeCorrelation",
                     form2Table,
                     {{u"txtCorrelacion(2)", u"-0,1"}},
                     kFormula3,
                     u"txtCorrelacion(2)",
                     -1},
        // Where the walk of a replicate first uses it, past the first
        // patient: the lines before stay.
        FieldFailure{"formula3EmptyEffectSizeOfGroup2",
                     form2Table,
                     {{u"txtEffectSize(1)", u""}},
                     kFormula3,
                     u"txtEffectSize(1)",
                     2 + 10 * 3},
        FieldFailure{"alfaWhereGroup1HasNoPatients",
                     form2Table,
                     {{u"Mu", u"1e400"}, {u"txtNumPacGrupo(0)", u"0"}, {u"txtNumPacGrupo(1)", u"2"}},
                     {{u"chkNumPac", 0}},
                     u"Mu",
                     -1},
        FieldFailure{"ownPatientsSecondGroupSize",
                     form2Table,
                     {{u"txtNumPacGrupo(0)", u"4"}, {u"txtNumPacGrupo(1)", u"1E400"}},
                     {{u"chkNumPac", 0}, {u"chkEfectosIndependientes", 1}},
                     u"txtNumPacGrupo(1)",
                     2 + 4 * 3},
        FieldFailure{"groupLargerThanTheCases",
                     form2Table,
                     {{u"txtNumCasos", u"2"}, {u"txtNumPacGrupo(0)", u"3"}},
                     {{u"chkNumPac", 0}},
                     u"",
                     2 + 2 * 3},
        FieldFailure{"diskFull", form2Table, {}, {}, u"", 0, [](FakeEnvironment& f) { f.files.failAfterBytes = 0; }}),
    [](const ::testing::TestParamInfo<FieldFailure>& info) { return info.param.name; });

TEST(GeneralModelRun, AFullDiskIsAFailureAndKeepsTheWholeLinesTheDiskTook) {
  const ParametrosModelGeneral p = form3Defaults();
  FakeEnvironment whole;
  RunEnvironment wholeEnv = whole.env();
  // A first run without a limit provides the reference bytes. The comparison works because two
  // fresh fakes give the same draws, so the limited runs would write the same file.
  ASSERT_TRUE(mSimularModelGeneral(p, wholeEnv));
  const std::string& all = whole.files.files[u"Simulacion.txt"];
  // Room for 0, 1 or 60 bytes ends inside the first header, which is longer than 70 bytes, so
  // nothing is kept. 200 and 201 end among the data lines and differ by a single byte.
  for (int64_t room : {0, 1, 60, 200, 201}) {
    SCOPED_TRACE(room);
    FakeEnvironment f;
    f.files.failAfterBytes = room;
    RunEnvironment env = f.env();
    EXPECT_FALSE(mSimularModelGeneral(p, env));
    ASSERT_EQ(f.screen.messages.size(), 1u);
    EXPECT_NE(toUtf8(f.screen.messages[0]).find("Disco lleno"), std::string::npos);
    // The expected content is the reference cut at the limit and then back to the last complete
    // line: a partly written line must be removed from the file.
    EXPECT_EQ(f.files.files[u"Simulacion.txt"], testing::wholeLines(all.substr(0, static_cast<size_t>(room))));
    EXPECT_EQ(f.files.openNow, 0);
  }
}

TEST(GeneralModelRun, AFailureLeavesAnExistingFileUntouchedWhenItStopsBeforeOpening) {
  FakeEnvironment f;
  f.files.files[u"Simulacion.txt"] = "earlier contents\r\n";
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form3Defaults();
  // No groups is an error found before the file is opened, and opening is what empties an existing
  // file.
  p.sNumGrupos = u"0";
  EXPECT_FALSE(mSimularModelGeneral(p, env));
  EXPECT_EQ(f.files.files[u"Simulacion.txt"], "earlier contents\r\n");
  EXPECT_EQ(f.screen.messages.size(), 1u);  // no success message after a failure
}

// Formulas 1 and 2 accept the empty text as 0, while formula 3 fails with a type mismatch, as the
// failure tables show. The second run repeats the check for formula 2.
TEST(GeneralModelRun, AnEmptyEffectSizeReadsZeroUnderTheMixedFormulas) {
  FakeEnvironment f;
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form2Defaults();
  p.sEffectSize[3] = u"";
  EXPECT_TRUE(mSimularModelGeneral(p, env));
  p.bVariacionPaciente = 0;
  EXPECT_TRUE(mSimularModelGeneral(p, env));
}

// Only formula 1 looks up effects by patient number, so the other two can write more patients than
// there are cases. With formula 1 the same sizes stop at the third patient.
TEST(GeneralModelRun, GroupsLargerThanTheCasesAreWrittenWholeWithoutPatientEffects) {
  FakeEnvironment f;
  RunEnvironment env = f.env();
  ParametrosModelGeneral p = form2Defaults();
  p.bNumPacBalanceado = 0;
  p.sNumCasos = u"2";
  p.sNumPacGrupo = {u"3", u"0", u"0", u"0", u"0"};
  p.bVariacionPaciente = 0;
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // 2 replicates x 3 patients x 3 visits, all from group 1, after the 2 headers.
  EXPECT_EQ(crlfLines(f.files.files[p.sBaseDatos]).size(), 2u + 2 * 3 * 3);
  p.bModelMixte = 0;
  ASSERT_TRUE(mSimularModelGeneral(p, env));
  // The same count after a second run into the same file shows that the run replaces the earlier
  // contents instead of appending to them.
  EXPECT_EQ(crlfLines(f.files.files[p.sBaseDatos]).size(), 2u + 2 * 3 * 3);
}

}  // namespace
}  // namespace simensayo
