// The trial by visits: its readings and refusals, the moments of its data
// file against the typed ones, its dropout by the last visit, and the batch
// order's files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run_environment.h"
#include "marginal_model/inputs.h"
#include "marginal_model/run.h"
#include "marginal_model/window_controls.h"
#include "notes/text_readings.h"
#include "numerics/random_source.h"
#include "stream/line_observer.h"
#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::FakeEnvironment;
using testing::readFile;
using testing::runLote;
using testing::TempDir;

// One control and the text to give it. For a control whose name starts with opt or chk the text is
// a state: "1" turns it on and anything else turns it off.
struct Set {
  const char16_t* control;
  const char16_t* text;
};

// Starts from the table's own values, so a test lists just what it changes. Sets are applied in
// order, and a later one for the same control replaces the earlier. The name's prefix alone
// decides between text and state.
WindowState windowWith(std::initializer_list<Set> sets) {
  WindowState w(marginalModelTable());
  for (const Set& s : sets) {
    if (TextView(s.control).starts_with(u"opt") || TextView(s.control).starts_with(u"chk"))
      w.setState(s.control, s.text == TextView(u"1") ? 1 : 0);
    else w.setText(s.control, s.text);
  }
  return w;
}

// The failure's field and description of the design, or empty when it reads.
std::pair<Text, Text> refusal(const WindowState& w) {
  // Reading and check() both stand inside the try, so a RunError from either comes back as its
  // control and description. Other exceptions are not caught here and fail the test that called.
  try {
    readMarginalInputs(w, RegionalSettings::withDecimal(u',')).check();
    return {};
  } catch (const RunError& e) {
    return {e.control(), e.description()};
  }
}

TEST(MarginalInputs, RefusesEachBadTextNamingItsField) {
  struct Case {
    // The sets are applied over the defaults, in order. Where field is given, says needs to be
    // just a fragment of the message, so the rest of the wording can change without breaking the
    // table.
    std::vector<Set> sets;
    const char16_t* field;  // nullptr: read
    const char16_t* says;
  };
  // The defaults have 2 groups and 4 visits, which fixes the counts asked for: 4 means, 4
  // deviations, 3 correlations by lag and 4 * 3 / 2 = 6 by pair. With 4 visits the compound
  // symmetry bound is -1/3, so -0,4 is refused and -0,3 is read. A third visit at week 4 is
  // refused because the second is already there: times must rise strictly.
  const Case cases[] = {
      {{}, nullptr, u""},
      {{{u"txtNumGrupos", u"1"}}, u"txtNumGrupos", u"de 2 a 5"},
      {{{u"txtNumGrupos", u"6"}}, u"txtNumGrupos", u"de 2 a 5"},
      {{{u"txtNumGrupos", u"2,5"}}, u"txtNumGrupos", u"entero"},
      {{{u"txtNumVisitas", u"11"}}, u"txtNumVisitas", u"de 2 a 10"},
      {{{u"txtNumVisitas", u"x"}}, u"txtNumVisitas", u"no es un número"},
      {{{u"txtVisita(2)", u"4"}}, u"txtVisita(2)", u"mayor que el de la anterior"},
      {{{u"txtMedias(2)", u"50; 47; 44"}}, u"txtMedias(2)", u"(4)"},
      {{{u"txtMedias(1)", u"50; 48;; 44"}}, u"txtMedias(1)", u"no es un número"},
      {{{u"txtMedias(1)", u"50.5; 48; 46; 44"}}, u"txtMedias(1)", u"el separador decimal es la coma"},
      {{{u"txtDesviaciones", u"10.5"}}, u"txtDesviaciones", u"el separador decimal es la coma"},
      {{{u"txtCorrelaciones", u"1.000"}}, u"txtCorrelaciones", u"no se admite separador de miles"},
      {{{u"txtDesviaciones", u"10; 11"}}, u"txtDesviaciones", u"(4)"},
      {{{u"txtDesviaciones", u"10; 0; 10; 10"}}, u"txtDesviaciones", u"mayor que 0"},
      {{{u"txtDesviaciones", u"10; 11; 12; 13"}}, nullptr, u""},
      {{{u"txtCorrelaciones", u"1"}}, u"txtCorrelaciones", u"entre -1 y 1"},
      {{{u"txtCorrelaciones", u"-0,4"}}, u"txtCorrelaciones", u"definida positiva"},  // CS below -1/(V-1)
      {{{u"txtCorrelaciones", u"-0,3"}}, nullptr, u""},
      {{{u"optCorrelacion(2)", u"1"}, {u"txtCorrelaciones", u"-0,9"}}, nullptr, u""},
      {{{u"optCorrelacion(3)", u"1"}, {u"txtCorrelaciones", u"0,6"}}, u"txtCorrelaciones", u"3 correlaciones"},
      {{{u"optCorrelacion(3)", u"1"}, {u"txtCorrelaciones", u"0,6; 0,4; 0,2"}}, nullptr, u""},
      {{{u"optCorrelacion(4)", u"1"}, {u"txtCorrelaciones", u"0,6; 0,5; 0,6; 0,4; 0,5; 0,6"}}, nullptr, u""},
      {{{u"optCorrelacion(4)", u"1"}, {u"txtCorrelaciones", u"0,9; -0,9; 0,9; 0; 0; 0"}},
       u"txtCorrelaciones",
       u"definida positiva"},
      {{{u"optCorrelacion(4)", u"1"}, {u"txtCorrelaciones", u"0,6; 0,5"}}, u"txtCorrelaciones", u"6 correlaciones"},
      {{{u"txtNumCasos", u"0"}}, u"txtNumCasos", u"de 1 a"},
      {{{u"chkNumPac", u"0"}, {u"txtNumPacGrupo(2)", u"-3"}}, u"txtNumPacGrupo(2)", u"de 1 a"},
      {{{u"chkNumPac", u"0"}, {u"txtNumPacGrupo(3)", u"x"}}, nullptr, u""},  // a third group is not used
      {{{u"txtNumReplicas", u"0"}}, u"txtNumReplicas", u"de 1 a"},
      {{{u"txtAbandonoFinal(2)", u"100"}}, u"txtAbandonoFinal(2)", u"porcentaje"},
      {{{u"txtAbandonoFinal(1)", u"12,5"}}, nullptr, u""},
      {{{u"optPatronAbandono(3)", u"1"}}, u"txtAbandonoAcumulado(1)", u"no es un número"},
      {{{u"optPatronAbandono(3)", u"1"}, {u"txtAbandonoAcumulado(1)", u"5; 10"}, {u"txtAbandonoAcumulado(2)", u"5"}},
       u"txtAbandonoAcumulado(1)",
       u"(3)"},
      {{{u"optPatronAbandono(3)", u"1"},
        {u"txtAbandonoAcumulado(1)", u"5; 10; 15"},
        {u"txtAbandonoAcumulado(2)", u"5; 4; 15"}},
       u"txtAbandonoAcumulado(2)",
       u"no puede bajar"},
  };
  for (const Case& c : cases) {
    std::initializer_list<Set> none{};
    WindowState w = windowWith(none);
    // A vector cannot be passed as an initializer_list, so each set goes through a window of its
    // own and its value is copied into w. The copy goes by the control's kind, and find() is
    // dereferenced unchecked: a name in the table of cases must exist in the window.
    for (const Set& s : c.sets) {
      WindowState one = windowWith({s});
      if (w.find(s.control)->kind == ControlKind::Text) w.setText(s.control, one.text(s.control));
      else w.setState(s.control, one.state(s.control));
    }
    const auto [field, says] = refusal(w);
    const std::string first = c.sets.empty() ? "defaults" : toUtf8(TextView(c.sets.front().control));
    // A case that must read checks the description alone. It is empty just when nothing was
    // thrown, and a failure prints the refusal itself.
    if (!c.field) {
      EXPECT_EQ(toUtf8(says), "") << first;
      continue;
    }
    EXPECT_EQ(toUtf8(field), toUtf8(TextView(c.field))) << first;
    EXPECT_NE(toUtf8(says).find(toUtf8(TextView(c.says))), std::string::npos) << first << ": " << toUtf8(says);
    EXPECT_NE(toUtf8(says).find(toUtf8(TextView(c.field))), std::string::npos) << "the message names the field";
  }
}

TEST(MarginalInputs, DropoutPatternsReachTheTypedShareByTheLastVisit) {
  const RegionalSettings regional = RegionalSettings::withDecimal(u',');
  // Visits at weeks 0, 4, 8, 12; 27,1 % gone by week 12.
  const MarginalInputs hazard = readMarginalInputs(windowWith({{u"txtAbandonoFinal(1)", u"27,1"}}), regional);
  const std::vector<double> h = hazard.gone[0].get();
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_NEAR(h[3], 0.271, 1e-12);
  // The cube root holds because the default visits are 4 weeks apart. The next check asks for the
  // same ratio from the second visit to the third, which a straight line to 27,1 % would not give.
  EXPECT_NEAR(1 - h[1], std::cbrt(1 - 0.271), 1e-12);  // the same hazard at each visit
  EXPECT_NEAR((1 - h[2]) / (1 - h[1]), 1 - h[1], 1e-12);

  // Under this pattern the share grows in proportion to time. Moving the second visit to week 2
  // makes the steps uneven, so a share by visit number would show: 24 % by week 12 gives 4 % at
  // week 2 and 16 % at week 8.
  const MarginalInputs time = readMarginalInputs(
      windowWith({{u"optPatronAbandono(2)", u"1"}, {u"txtVisita(1)", u"2"}, {u"txtAbandonoFinal(2)", u"24"}}),
      regional);
  const std::vector<double> t = time.gone[1].get();
  EXPECT_NEAR(t[1], 0.24 * 2 / 12, 1e-12);
  EXPECT_NEAR(t[2], 0.24 * 8 / 12, 1e-12);
  EXPECT_NEAR(t[3], 0.24, 1e-12);

  // Three values are typed for four visits, since nobody is gone at the first and its 0 is put in
  // front. The repeated 5 is accepted: a cumulative share may stand still but not fall.
  const MarginalInputs typed = readMarginalInputs(windowWith({{u"optPatronAbandono(3)", u"1"},
                                                              {u"txtAbandonoAcumulado(1)", u"5; 5; 20,5"},
                                                              {u"txtAbandonoAcumulado(2)", u"0;0;0"}}),
                                                  regional);
  EXPECT_EQ(typed.gone[0].get(), (std::vector<double>{0, 0.05, 0.05, 0.205}));
  // The text file's header gives what each group loses by the last visit.
  EXPECT_EQ(toUtf8(typed.dropoutText), "20,5; 0");
}

// The lines a run hands to its observers.
class KeptLines final : public LineObserver {
 public:
  // Appends copies in the order received, so the lines outlast the run. The tests below rely on
  // that order to find a patient's previous or next visit.
  void lines(std::span<const DataLine> l) override { kept.insert(kept.end(), l.begin(), l.end()); }
  std::vector<DataLine> kept;
};

// Runs the design in memory and returns its lines. The same window and seed give the same lines,
// which lets tests compare two settings draw by draw. A run that fails is reported with its first
// message, but the lines received so far are still returned, so callers that index them check the
// size first.
std::vector<DataLine> runLines(const WindowState& w, uint64_t seed) {
  FakeEnvironment fakes;
  testing::FixedClock clock;
  UniformSource random(clock, seed);
  RunEnvironment env{fakes.screen, fakes.outputs, random, fakes.generators, fakes.files, fakes.regional};
  KeptLines kept;
  RunOutputs outputs;
  // With no data file the observer is the one receiver of the lines. It is held by pointer, so
  // kept must live until the run has ended.
  outputs.dataFile = false;
  outputs.observers = {&kept};
  outputs.lineHelpers = 0;  // in blocks, on this thread
  const MarginalInputs in = readMarginalInputs(w, fakes.regional);
  EXPECT_TRUE(simulateMarginalModel(in, env, outputs))
      << (fakes.screen.messages.empty() ? "" : toUtf8(fakes.screen.messages.front()));
  return kept.kept;
}

TEST(MarginalRun, MomentsMatchTheTypedOnesWithinMonteCarloError) {
  // AR(1) 0,6 over 4 visits, SDs that differ by visit, 5,000 patients a group.
  const WindowState w = windowWith({{u"optCorrelacion(2)", u"1"},
                                    {u"txtCorrelaciones", u"0,6"},
                                    {u"txtDesviaciones", u"10; 12; 14; 16"},
                                    {u"txtNumCasos", u"5000"}});
  const std::vector<DataLine> lines = runLines(w, 20270104);
  // 2 groups of 5,000 patients at 4 visits make 40,000 lines. The test stops here if the count is
  // wrong, because the sums below index by patient.
  ASSERT_EQ(lines.size(), 2u * 5000 * 4);
  const double means[2][4] = {{50, 48, 46, 44}, {50, 47, 44, 41}};
  const double sds[4] = {10, 12, 14, 16};
  const double times[4] = {0, 4, 8, 12};
  for (int g = 0; g < 2; ++g) {
    std::vector<std::vector<double>> y(4);
    for (const DataLine& l : lines)
      if (l.group == g + 1) {
        EXPECT_FALSE(l.dropped);
        EXPECT_EQ(l.time, times[l.visit - 1]);
        // Values are added in line order, so index i means the same patient at each of the four
        // visits. The covariances below pair values by that index and would be meaningless if one
        // visit's order differed.
        y[static_cast<size_t>(l.visit - 1)].push_back(l.value);
      }
    std::vector<double> m(4), s(4);
    for (size_t v = 0; v < 4; ++v) {
      ASSERT_EQ(y[v].size(), 5000u);
      for (double x : y[v]) m[v] += x / 5000;
      // Needs the finished mean, hence a second pass over the values. Dividing by 4999, one less
      // than the patients, gives the unbiased sample variance.
      for (double x : y[v]) s[v] += (x - m[v]) * (x - m[v]) / 4999;
      s[v] = std::sqrt(s[v]);
      // The margin is four standard errors: at the first visit 4 * 10 / sqrt(5000), about 0.57.
      // The SD's own standard error is roughly sd / sqrt(2n), which gives 0.4 there.
      EXPECT_NEAR(m[v], means[g][v], 4 * sds[v] / std::sqrt(5000.0)) << g << " " << v;
      EXPECT_NEAR(s[v], sds[v], 4 * sds[v] / std::sqrt(2 * 5000.0)) << g << " " << v;
    }
    // The correlation at each lag, averaged over the pairs of visits at that lag.
    for (int lag = 1; lag <= 3; ++lag) {
      // Lag 1 averages three pairs of visits, lag 2 two and lag 3 one, so each pair is weighted by
      // 1 / (4 - lag). Under AR(1) with 0,6 the averages should be near 0.6, 0.36 and 0.216.
      double r = 0;
      for (int a = 0; a + lag < 4; ++a) {
        double c = 0;
        for (size_t i = 0; i < 5000; ++i) c += (y[a][i] - m[a]) * (y[a + lag][i] - m[a + lag]) / 4999;
        r += c / (s[a] * s[a + lag]) / (4 - lag);
      }
      EXPECT_NEAR(r, std::pow(0.6, lag), 0.02) << "group " << g + 1 << " lag " << lag;
    }
  }
}

TEST(MarginalRun, DropoutByTheLastVisitPerGroupAndPattern) {
  struct Case {
    std::vector<Set> sets;
    // The expected share gone, by group and then by visit. The first visit is 0 in each pattern.
    double gone[2][4];
  };
  // The three patterns in turn: constant hazard, in proportion to time, and typed. For a final 15
  // % the first expects about 5.3 % and 10.3 % at the middle visits and the second 5 % and 10 %, a
  // gap that 20,000 patients a group are needed to tell apart.
  const Case cases[] = {
      {{{u"txtAbandonoFinal(1)", u"15"}, {u"txtAbandonoFinal(2)", u"30"}},
       {{0, 1 - std::cbrt(0.85), 1 - std::pow(0.85, 2.0 / 3), 0.15},
        {0, 1 - std::cbrt(0.7), 1 - std::pow(0.7, 2.0 / 3), 0.3}}},
      {{{u"optPatronAbandono(2)", u"1"}, {u"txtAbandonoFinal(1)", u"15"}, {u"txtAbandonoFinal(2)", u"7,5"}},
       {{0, 0.05, 0.10, 0.15}, {0, 0.025, 0.05, 0.075}}},
      {{{u"optPatronAbandono(3)", u"1"},
        {u"txtAbandonoAcumulado(1)", u"10; 10; 40"},
        {u"txtAbandonoAcumulado(2)", u"0; 20; 20"}},
       {{0, 0.1, 0.1, 0.4}, {0, 0, 0.2, 0.2}}},
  };
  for (const Case& c : cases) {
    WindowState w = windowWith({{u"txtNumCasos", u"20000"}});
    for (const Set& s : c.sets) {
      if (TextView(s.control).starts_with(u"opt")) w.setState(s.control, 1);
      else w.setText(s.control, s.text);
    }
    const std::vector<DataLine> lines = runLines(w, 7);
    int gone[2][4] = {};
    // Counts the lines where a patient is seen again right after a dropped visit, so it must stay
    // 0. It relies on a patient's lines being adjacent and in visit order. The test for visit > 1
    // keeps the look back inside the same patient, and off index -1 at the first line.
    int lastDropped = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const DataLine& l = lines[i];
      gone[l.group - 1][l.visit - 1] += l.dropped;
      // Monotone: a patient gone stays gone.
      if (l.visit > 1 && lines[i - 1].dropped && !l.dropped) ++lastDropped;
    }
    EXPECT_EQ(lastDropped, 0);
    for (int g = 0; g < 2; ++g)
      for (int v = 0; v < 4; ++v) {
        const double p = c.gone[g][v];
        // Four binomial standard errors: for p = 0.15 about 0.010. Where p is 0 that term vanishes
        // and just 1e-12 is left, so not one patient may be gone there.
        EXPECT_NEAR(gone[g][v] / 20000.0, p, 4 * std::sqrt(p * (1 - p) / 20000) + 1e-12)
            << toUtf8(TextView(c.sets.front().control)) << " group " << g + 1 << " visit " << v;
      }
  }
}

// The mean and count of the values kept at a visit of a group, and the
// share of the group's patients gone by it.
struct Kept {
  double mean = 0, gone = 0;
};
// The group and visit need at least one kept value, or the mean is 0 / 0. The counts are doubles
// so that the share gone is not cut to a whole number.
Kept keptAt(const std::vector<DataLine>& lines, int group, int visit) {
  double sum = 0, kept = 0, all = 0;
  for (const DataLine& l : lines)
    if (l.group == group && l.visit == visit) {
      ++all;
      if (!l.dropped) {
        sum += l.value;
        ++kept;
      }
    }
  return {sum / kept, 1 - kept / all};
}

TEST(MarginalRun, MarLeavesByTheVisitBeforeAndMnarByTheVisitItself) {
  // Visits uncorrelated, 40 % gone by the last, beta 1,5: under MAR who
  // leaves at a visit says nothing of its own value, so the values kept at
  // the last visit keep the typed mean; under MNAR the high ones leave.
  const double se = 10 / std::sqrt(0.6 * 20000);
  // Both mechanisms run from the same seed and differ in nothing but the option chosen.
  auto run = [](const char16_t* mechanism) {
    return runLines(windowWith({{u"txtCorrelaciones", u"0"},
                                {u"txtNumCasos", u"20000"},
                                {u"txtAbandonoFinal(1)", u"40"},
                                {u"txtAbandonoFinal(2)", u"40"},
                                {mechanism, u"1"},
                                {u"txtEfectoAbandono", u"1,5"}}),
                    3);
  };
  const std::vector<DataLine> mar = run(u"optMecanismo(2)"), mnar = run(u"optMecanismo(3)");
  // About 12,000 of the 20,000 patients are kept at visit 4, and with an SD of 10 four standard
  // errors are near 0.37. The MNAR means must fall by more than 2, far beyond that noise.
  EXPECT_NEAR(keptAt(mar, 1, 4).mean, 44, 4 * se);
  EXPECT_NEAR(keptAt(mar, 2, 4).mean, 41, 4 * se);
  EXPECT_LT(keptAt(mnar, 1, 4).mean, 44 - 2);
  EXPECT_LT(keptAt(mnar, 2, 4).mean, 41 - 2);
  // Under MAR the value that decides is the one before: of those seen at
  // visit 3, who left at visit 4 had the higher values there.
  double left = 0, stayed = 0, leftCount = 0, stayedCount = 0;
  // A line of visit 3 is followed by the same patient's visit 4, so the next line tells whether
  // the patient left there. Patients already gone at visit 3 are skipped. Each conditional picks
  // the sum or counter to add to.
  for (size_t i = 0; i + 1 < mar.size(); ++i)
    if (mar[i].visit == 3 && !mar[i].dropped) {
      (mar[i + 1].dropped ? left : stayed) += mar[i].value;
      ++(mar[i + 1].dropped ? leftCount : stayedCount);
    }
  // The gap asked for is 5, half of the SD of 10. It is the sign of MAR: the value before the exit
  // drives it, even though the last visit's mean is untouched.
  EXPECT_GT(left / leftCount, stayed / stayedCount + 5);
  for (const std::vector<DataLine>* lines : {&mar, &mnar}) {
    int back = 0;
    for (size_t i = 1; i < lines->size(); ++i)
      back += (*lines)[i].visit > 1 && (*lines)[i - 1].dropped && !(*lines)[i].dropped;
    EXPECT_EQ(back, 0);                                                        // monotone
    for (const DataLine& l : *lines) EXPECT_FALSE(l.visit == 1 && l.dropped);  // the baseline is always seen
  }
}

TEST(MarginalRun, TheReferenceMeanDecidesWhetherEqualSettingsBiasTheComparison) {
  // Group 2 is 9 below group 1 at the last visit; the same MNAR settings in
  // both arms. Standardized by its own mean, group 2 loses as many as group 1
  // (no bias); by group 1's mean, its lower values make it lose fewer.
  auto run = [](const char16_t* reference) {
    return runLines(windowWith({{u"txtNumCasos", u"20000"},
                                {u"txtMedias(2)", u"50; 44; 38; 35"},
                                {u"txtAbandonoFinal(1)", u"30"},
                                {u"txtAbandonoFinal(2)", u"30"},
                                {u"optMecanismo(3)", u"1"},
                                {u"txtEfectoAbandono", u"1"},
                                {reference, u"1"}}),
                    5);
  };
  const std::vector<DataLine> own = run(u"optReferenciaAbandono(1)"), first = run(u"optReferenciaAbandono(2)");
  // The largest standard error a share of 20,000 can have, reached at one half: about 0.0035.
  // Comparing two independent shares multiplies it by sqrt(2), so the margin below is 0.02.
  const double se = std::sqrt(0.25 / 20000);
  EXPECT_NEAR(keptAt(own, 1, 4).gone, keptAt(own, 2, 4).gone, 4 * std::sqrt(2.0) * se);
  // Not a statistical comparison: with the same seed group 1 must lose the same patients under
  // both references, so the margin covers rounding alone.
  EXPECT_NEAR(keptAt(own, 1, 4).gone, keptAt(first, 1, 4).gone, 1e-12);  // group 1 is its own reference
  EXPECT_LT(keptAt(first, 2, 4).gone, keptAt(own, 2, 4).gone - 0.05);
  // The typed means' difference against what is seen at the last visit.
  const double seenOwn = keptAt(own, 2, 4).mean - keptAt(own, 1, 4).mean;
  // The typed difference is 35 - 44 = -9. Measured against group 1's mean, group 2 loses fewer of
  // its high values, so its seen mean falls less and the difference moves toward 0 by more than
  // 0.5.
  const double seenFirst = keptAt(first, 2, 4).mean - keptAt(first, 1, 4).mean;
  EXPECT_GT(seenFirst, seenOwn + 0.5);
}

TEST(MarginalInputs, TheEffectIsReadOnlyByAMechanismThatUsesIt) {
  // The default mechanism does not use the effect, so an unreadable text there must not stop the
  // run.
  EXPECT_EQ(refusal(windowWith({{u"txtEfectoAbandono", u"no"}})).first, Text());
  for (const char16_t* mechanism : {u"optMecanismo(2)", u"optMecanismo(3)"}) {
    const auto [field, says] = refusal(windowWith({{mechanism, u"1"}, {u"txtEfectoAbandono", u"no"}}));
    EXPECT_EQ(field, u"txtEfectoAbandono");
    EXPECT_NE(says.find(u"no tiene un número"), Text::npos) << toUtf8(says);
    // The decimal separator is the comma here, so 1.5 is refused and not taken as 15 or 1,5.
    EXPECT_EQ(refusal(windowWith({{mechanism, u"1"}, {u"txtEfectoAbandono", u"1.5"}})).first, u"txtEfectoAbandono");
  }
  // With an effect of 0 the mechanism draws as completely at random does.
  const WindowState mcar = windowWith({{u"txtAbandonoFinal(1)", u"30"}});
  WindowState mar = mcar;
  mar.setState(u"optMecanismo(1)", 0);
  mar.setState(u"optMecanismo(2)", 1);
  // The same seed must give identical values and dropouts, compared exactly. That holds only while
  // both mechanisms use the random source in step: an extra draw under MAR would shift what
  // follows.
  const std::vector<DataLine> a = runLines(mcar, 9), b = runLines(mar, 9);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].value, b[i].value);
    EXPECT_EQ(a[i].dropped, b[i].dropped);
  }
}

TEST(ModeloMarginalLote, ReplicasWriteTheReplicatesOfTheWholeRun) {
  TempDir dir;
  const std::vector<std::string> words = {"modelo-marginal",
                                          "--semilla",
                                          "8",
                                          "txtNumCasos=3",
                                          "txtNumReplicas=4",
                                          "optMecanismo(3)=1",
                                          "txtEfectoAbandono=1",
                                          "txtAbandonoFinal(2)=50",
                                          "--formato",
                                          "csv"};
  ASSERT_EQ(runLote(words, dir.path()).status, 0);
  const std::vector<std::string> whole = testing::crlfLines(readFile(dir / "Simulacion.txt"));
  std::vector<std::string> part = words;
  // The part goes to a file of its own, so the two outputs cannot be mixed up.
  part.insert(part.end(), {"--replicas", "2-3", "txtBaseDatos=parte.csv"});
  testing::ProcessResult r = runLote(part, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> some = testing::crlfLines(readFile(dir / "parte.csv"));
  // One CSV header, then 2 replicates of 6 patients (3 in each of 2 groups) at 4 visits: 49 lines.
  ASSERT_EQ(some.size(), 1 + 2 * 6 * 4u);
  for (size_t i = 1; i < some.size(); ++i) EXPECT_EQ(some[i], whole[24 + i]) << i;

  // Without a seed the range is refused with status 2, since the part would belong to no whole run
  // that could be repeated.
  std::vector<std::string> unseeded = {"modelo-marginal", "--replicas", "2-3"};
  testing::ProcessResult refused = runLote(unseeded, dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--replicas necesita --semilla"), std::string::npos) << refused.err;
}

TEST(MarginalNotes, ItsTextsAreReadAsTypedOrRefusedNeverReadAsSomethingElse) {
  struct Case {
    const char16_t* text;
    char16_t decimal;
    bool readable;
    double first;
  };
  // The same text can be good or bad by the separator alone: 0,6 reads with a comma and is refused
  // with a point. A list is readable only if its every item is, so "50; x" fails although it
  // starts well.
  const Case cases[] = {
      {u"50; 48,5; 46", u',', true, 50}, {u"0,6", u',', true, 0.6},   {u"1.000", u',', false, 0},
      {u"10.5; 3", u',', false, 0},      {u"0,6", u'.', false, 0},    {u"10.5", u'.', true, 10.5},
      {u"50; x", u',', false, 0},        {u"12,5", u',', true, 12.5},
  };
  for (const Case& c : cases) {
    const TextReading r =
        readText(c.text, NumberReading::RegionalStrict, Rounding::None, RegionalSettings::withDecimal(c.decimal));
    EXPECT_EQ(r.readable, c.readable) << toUtf8(TextView(c.text));
    EXPECT_FALSE(r.doubtful) << toUtf8(TextView(c.text));
    // value holds the first number of a list. It is compared only when the text reads; otherwise 0
    // is set against the table's 0.
    EXPECT_EQ(c.readable ? r.value : 0.0, c.first) << toUtf8(TextView(c.text));
  }
  // The batch command says what the run refuses, and no warning that it
  // reads the text as something else.
  TempDir dir;
  // No text is typed here: the default correlation 0,6 itself becomes unreadable once the
  // separator is the point.
  const testing::ProcessResult r = runLote({"modelo-marginal", "--decimal", ".", "--estricto"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("se lee como"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("txtCorrelaciones: «0,6» no es un número"), std::string::npos) << r.err;
}

TEST(ModeloMarginalLote, SameSeedSameBytesAndBothLayouts) {
  TempDir dir;
  const std::vector<std::string> words = {
      "modelo-marginal",       "--semilla", "11", "--decimal", ",", "txtNumCasos=3", "txtNumReplicas=2",
      "txtAbandonoFinal(2)=60"};
  testing::ProcessResult a = runLote(words, dir.path());
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string first = readFile(dir / "Simulacion.txt");
  const std::vector<std::string> lines = testing::crlfLines(first);
  // Two header lines, then 2 replicates of 2 groups of 3 patients at 4 visits: 50 lines, so index
  // 49 is the last one.
  ASSERT_EQ(lines.size(), 2 + 2 * 2 * 3 * 4u);  // the headers, then the lines
  EXPECT_EQ(lines[0], "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: 0; 60");
  EXPECT_EQ(lines[2].rfind("1 1 1 1 ", 0), 0u);
  // This layout numbers patients within their group: the last line is replicate 2, patient 3 of
  // group 2, visit 4. The CSV below gives both numbers, within the replicate and within the group.
  EXPECT_EQ(lines[49].rfind("2 3 2 4 ", 0), 0u);
  ASSERT_EQ(runLote(words, dir.path()).status, 0);
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), first);
  std::vector<std::string> other = words;
  // Index 2 is the seed's value, right after --semilla. Adding words before it would change
  // something else.
  other[2] = "12";
  ASSERT_EQ(runLote(other, dir.path()).status, 0);
  EXPECT_NE(readFile(dir / "Simulacion.txt"), first);

  std::vector<std::string> csv = words;
  csv.insert(csv.end(), {"--formato", "csv", "txtBaseDatos=d.csv"});
  ASSERT_EQ(runLote(csv, dir.path()).status, 0);
  const std::vector<std::string> rows = testing::crlfLines(readFile(dir / "d.csv"));
  EXPECT_EQ(rows[0], "replica,paciente,individuo,grupo,visita,tiempo,valor");
  EXPECT_EQ(rows[1].rfind("1,1,1,1,1,0,", 0), 0u);
  // At 4 visits a patient, row 16 closes the fourth patient, whose last visit is at week 12.
  EXPECT_EQ(rows[4 * 4].rfind("1,4,1,2,4,12,", 0), 0u);  // the fourth patient of the replicate, the first of group 2
}

TEST(ModeloMarginalLote, RefusedTextsTouchNoFileAndDesignsRoundTrip) {
  TempDir dir;
  // A known text stands where the run would write its data, so a file opened or emptied before the
  // refusal would show.
  testing::writeFile(dir / "Simulacion.txt", "kept");
  testing::ProcessResult bad =
      runLote({"modelo-marginal", "optCorrelacion(4)=1", "txtCorrelaciones=0,9;-0,9;0,9;0;0;0"}, dir.path());
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("txtCorrelaciones: la matriz de correlaciones no es definida positiva"), std::string::npos)
      << bad.err;
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), "kept");

  testing::ProcessResult saved = runLote({"modelo-marginal", "--semilla", "5", "--guardar-diseno", "d.txt",
                                          "txtNumCasos=4", "optCorrelacion(3)=1", "txtCorrelaciones=0,5;0,3;0,1"},
                                         dir.path());
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string design = readFile(dir / "d.txt");
  EXPECT_NE(design.find("FormVisitas"), std::string::npos);
  // The form's name must come before the first line break, that is, on the design's first line.
  EXPECT_LT(design.find("FormVisitas"), design.find('\n'));
  const std::string data = readFile(dir / "Simulacion.txt");
  // The first data file is removed so that the comparison cannot pass on old bytes. The second run
  // is given no seed, so equal bytes also show that the design file carries it.
  std::filesystem::remove(dir / "Simulacion.txt");
  testing::ProcessResult again = runLote({"modelo-marginal", "--diseno", "d.txt"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), data);

  testing::ProcessResult listed = runLote({"modelo-marginal", "--controles"}, dir.path());
  ASSERT_EQ(listed.status, 0);
  // For the numbered fields the highest index is asked for, which shows the whole range is listed.
  // Visit times count from 0, so the tenth is txtVisita(9), while the groups' fields count from 1
  // to 5.
  for (const char* c : {"txtNumGrupos=2", "txtVisita(9)=", "txtMedias(5)=", "optCorrelacion(4)=0",
                        "txtNumPacGrupo(5)=", "txtAbandonoFinal(5)=", "optPatronAbandono(3)=0",
                        "txtAbandonoAcumulado(5)=", "optFormato(2)=0"})
    EXPECT_NE(listed.out.find(c), std::string::npos) << c;
  testing::ProcessResult help = runLote({"modelo-marginal", "--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("modelo-marginal"), std::string::npos);
}

}  // namespace
}  // namespace simensayo
