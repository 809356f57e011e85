// The dropout of the general-model run: rates per group and per visit, and
// dropout that depends on the last observed value (MAR) or on the current
// one (MNAR), checked on the lines a seeded run makes: the realized rates
// against the typed ones, a logistic regression of leaving on the values
// against the typed effect, and the bytes of the defaults where the new
// fields say nothing new.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "common/window_state.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/run.h"
#include "stream/missing_values.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::FakeOutputs;
using testing::FakeScreen;
using testing::MemoryFileSystem;

using Fields = std::vector<std::pair<Text, Text>>;

// The program's draws, one line after another on this thread.
class Forwarding final : public RandomSource {
 public:
  explicit Forwarding(UniformSource& source) : source_(source) {}
  double draw() override { return source_.draw(); }
  void reseedFromClock() override { source_.reseedFromClock(); }

 private:
  UniformSource& source_;
};

class Collector final : public LineObserver {
 public:
  void lines(std::span<const DataLine> lines) override { all.insert(all.end(), lines.begin(), lines.end()); }
  std::vector<DataLine> all;
};

struct Made {
  bool ok = false;
  std::vector<DataLine> lines;  // every line, with the value made also where it was dropped
  MissingValueCounts counts;
  std::string file;
  std::vector<Text> messages, failedControls;
};

// A Form2 run of the given texts (a check box or an option: "1" or "0")
// from a fixed seed, watched line by line.
Made run(const Fields& fields, bool dataFile = false, uint64_t seed = 2027) {
  WindowState w(form2Table());
  w.setText(u"txtBaseDatos", u"datos.txt");
  for (const auto& [name, text] : fields) {
    const ControlSpec* c = w.find(name);
    if (c && (c->kind == ControlKind::CheckBox || c->kind == ControlKind::Option))
      w.setState(name, text == u"1" ? 1 : 0);
    else w.setText(name, text);
  }
  SequenceClock clock(seed);
  UniformSource uniform(clock, seed * 7919);
  Forwarding random(uniform);
  FakeScreen screen;
  FakeOutputs outputs;
  JacobiGeneratorFactory generators(seed);
  MemoryFileSystem files;
  RunEnvironment env{screen, outputs, random, generators, files, RegionalSettings::withDecimal(u',')};
  Collector collector;
  MissingValueCounter counter;
  RunOutputs out;
  out.dataFile = dataFile;
  out.observers = {&collector, &counter};
  Made m;
  m.ok = simulateGeneralModel(readGeneralModelInputs(bindGeneralModel(w), env.regional), env, out);
  m.lines = std::move(collector.all);
  m.counts = counter.counts();
  if (files.files.count(u"datos.txt")) m.file = files.files[u"datos.txt"];
  m.messages = screen.messages;
  m.failedControls = screen.failedControls;
  return m;
}

Fields operator+(Fields a, const Fields& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- Rates per group and per visit -------------------------------------------

struct Rate {
  int group, visit;
  double percent;
  bool hazard;  // among those observed at the visit before (monotone); else of all lines
};

TEST(Dropout, RealizedRatesPerGroupAndVisitAreTheTypedOnes) {
  const Fields many = {{u"txtNumReplicas", u"1"}, {u"txtNumCasos", u"4000"}, {u"chkEfectosIndependientes", u"1"}};
  struct Case {
    const char* name;
    Fields fields;
    std::vector<Rate> rates;
  };
  const std::vector<Case> cases = {
      {"intermittent, a rate per group, 0 for one",
       many + Fields{{u"txtNumGrupos", u"3"}, {u"txtAbandonoGrupo(2)", u"30"}, {u"txtAbandonoGrupo(3)", u"0"}},
       {{1, 1, 10, false},
        {1, 3, 10, false},
        {2, 1, 30, false},
        {2, 3, 30, false},
        {3, 1, 0, false},
        {3, 3, 0, false}}},
      {"intermittent, a visit's rate over the group's",
       many + Fields{{u"txtNumGrupos", u"2"}, {u"txtAbandonoGrupo(1)", u"20"}, {u"txtAbandonoVisita(2)", u"50"}},
       {{1, 1, 20, false}, {1, 2, 20, false}, {1, 3, 50, false}, {2, 2, 10, false}, {2, 3, 50, false}}},
      {"monotone, hazards per group and visit",
       many + Fields{{u"txtNumGrupos", u"2"},
                     {u"txtNumVisitas", u"5"},
                     {u"chkAbandonoDefinitivo", u"1"},
                     {u"txtAbandonoGrupo(2)", u"25"},
                     {u"txtAbandonoVisita(3)", u"40"}},
       {{1, 1, 0, false},
        {1, 2, 10, true},
        {1, 3, 10, true},
        {1, 4, 40, true},
        {1, 5, 10, true},
        {2, 1, 0, false},
        {2, 2, 25, true},
        {2, 4, 40, true},
        {2, 5, 25, true}}},
      {"monotone, everyone leaves at V2",
       many + Fields{{u"txtNumGrupos", u"1"},
                     {u"txtNumVisitas", u"4"},
                     {u"chkAbandonoDefinitivo", u"1"},
                     {u"txtAbandonoGrupo(1)", u"5"},
                     {u"txtAbandonoVisita(2)", u"100"}},
       {{1, 2, 5, true}, {1, 3, 100, true}, {1, 4, 100, false}}},
      {"monotone, MAR: the typed rate is the hazard of a patient at the mean, 0 still none",
       many + Fields{{u"txtNumGrupos", u"2"},
                     {u"chkAbandonoDefinitivo", u"1"},
                     {u"optMecanismo(2)", u"1"},
                     {u"txtEfectoAbandono", u"1"},
                     {u"txtAbandonoGrupo(2)", u"0"}},
       {{2, 2, 0, true}, {2, 3, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made m = run(c.fields);
    ASSERT_TRUE(m.ok) << (m.messages.empty() ? "" : toUtf8(m.messages[0]));
    for (const Rate& r : c.rates) {
      const int g = r.group - 1, v = r.visit - 1;
      const int64_t n = r.hazard ? m.counts.stillIn[g][v] : m.counts.lines[g][v];
      const int64_t k = r.hazard ? m.counts.left[g][v] : m.counts.missing[g][v];
      ASSERT_GT(n, 100) << "group " << r.group << " visit " << r.visit;
      const double p = r.percent / 100.0, seen = static_cast<double>(k) / n;
      // Within four binomial standard errors; exactly, at 0 and 100.
      EXPECT_NEAR(seen, p, 4 * std::sqrt(p * (1 - p) / n) + 1e-12)
          << "group " << r.group << " visit " << r.visit << ": " << k << " of " << n;
    }
  }
}

// --- Dropout by the value ----------------------------------------------------

// Logistic regression of y on the columns of x (an intercept first), by
// Newton's method: the coefficients and their standard errors.
struct Logistic {
  std::vector<double> beta, se;
};

Logistic fitLogistic(const std::vector<std::vector<double>>& x, const std::vector<int>& y) {
  const size_t p = x.front().size();
  std::vector<double> beta(p, 0.0);
  std::vector<std::vector<double>> info(p, std::vector<double>(p));
  for (int iteration = 0; iteration < 30; ++iteration) {
    std::vector<double> score(p, 0.0);
    for (auto& row : info) std::fill(row.begin(), row.end(), 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
      double eta = 0;
      for (size_t j = 0; j < p; ++j) eta += beta[j] * x[i][j];
      const double mu = 1 / (1 + std::exp(-eta)), w = mu * (1 - mu);
      for (size_t j = 0; j < p; ++j) {
        score[j] += (y[i] - mu) * x[i][j];
        for (size_t k = 0; k < p; ++k) info[j][k] += w * x[i][j] * x[i][k];
      }
    }
    // Gauss-Jordan on [info | I | score]: the step and the inverse.
    std::vector<std::vector<double>> a(p, std::vector<double>(2 * p + 1));
    for (size_t j = 0; j < p; ++j) {
      for (size_t k = 0; k < p; ++k) a[j][k] = info[j][k];
      a[j][p + j] = 1;
      a[j][2 * p] = score[j];
    }
    for (size_t c = 0; c < p; ++c) {
      const double pivot = a[c][c];
      for (double& e : a[c]) e /= pivot;
      for (size_t r = 0; r < p; ++r)
        if (r != c) {
          const double f = a[r][c];
          for (size_t k = 0; k <= 2 * p; ++k) a[r][k] -= f * a[c][k];
        }
    }
    double change = 0;
    for (size_t j = 0; j < p; ++j) {
      beta[j] += a[j][2 * p];
      change = std::max(change, std::fabs(a[j][2 * p]));
    }
    if (change < 1e-10) {
      Logistic fit{beta, {}};
      for (size_t j = 0; j < p; ++j) fit.se.push_back(std::sqrt(a[j][p + j]));
      return fit;
    }
  }
  ADD_FAILURE() << "the logistic regression does not converge";
  return {beta, std::vector<double>(p, 0.0)};
}

// The chance of leaving at each visit after the first, among the patients
// observed at the visit before, as the data show it: each value
// standardized by the mean and sd of its group and visit over all patients
// (the values the run made, dropped or not).
struct AtRisk {
  std::vector<double> previous, current;
  std::vector<int> left;
};

AtRisk atRisk(const std::vector<DataLine>& lines) {
  std::map<std::pair<int, int>, std::pair<double, double>> sums;  // (group, visit): sum, sum of squares
  std::map<std::pair<int, int>, int> counts;
  for (const DataLine& l : lines) {
    auto& s = sums[{l.group, l.visit}];
    s.first += l.value;
    s.second += l.value * l.value;
    ++counts[{l.group, l.visit}];
  }
  auto z = [&](const DataLine& l) {
    const auto& s = sums[{l.group, l.visit}];
    const double n = counts[{l.group, l.visit}];
    const double mean = s.first / n;
    return (l.value - mean) / std::sqrt(s.second / n - mean * mean);
  };
  AtRisk r;
  for (size_t i = 1; i < lines.size(); ++i) {
    const DataLine &before = lines[i - 1], &l = lines[i];
    if (l.visit < 2 || before.dropped) continue;
    r.previous.push_back(z(before));
    r.current.push_back(z(l));
    r.left.push_back(l.dropped ? 1 : 0);
  }
  return r;
}

TEST(Dropout, ALogisticRegressionOfLeavingRecoversTheEffectOfTheValueTheMechanismUses) {
  const Fields design = {{u"txtNumReplicas", u"1"},           {u"txtNumGrupos", u"2"},
                         {u"txtNumCasos", u"6000"},           {u"txtNumVisitas", u"6"},
                         {u"chkEfectosIndependientes", u"1"}, {u"chkAbandonoDefinitivo", u"1"},
                         {u"txtAbanonosGenerales", u"15"}};
  struct Case {
    const char* name;
    Text option;
    double beta;
    bool byPrevious;  // the value the mechanism uses: the visit before's, or the visit's own
  };
  const std::vector<Case> cases = {
      {"MAR, beta 1", u"optMecanismo(2)", 1.0, true},
      {"MAR, beta -0.7", u"optMecanismo(2)", -0.7, true},
      {"MNAR, beta 1", u"optMecanismo(3)", 1.0, false},
      {"MNAR, beta -0.7", u"optMecanismo(3)", -0.7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text beta = c.beta == 1.0 ? Text(u"1") : Text(u"-0,7");
    const Made m = run(design + Fields{{c.option, u"1"}, {u"txtEfectoAbandono", beta}});
    ASSERT_TRUE(m.ok);
    const AtRisk r = atRisk(m.lines);
    const std::vector<double>& used = c.byPrevious ? r.previous : r.current;
    const std::vector<double>& other = c.byPrevious ? r.current : r.previous;
    std::vector<std::vector<double>> one, both;
    for (size_t i = 0; i < r.left.size(); ++i) {
      one.push_back({1.0, used[i]});
      both.push_back({1.0, used[i], other[i]});
    }
    // The value the mechanism uses gives beta, and the hazard at the mean
    // is the typed rate.
    const Logistic alone = fitLogistic(one, r.left);
    EXPECT_NEAR(alone.beta[1], c.beta, 4 * alone.se[1]);
    EXPECT_NEAR(alone.beta[0], std::log(15.0 / 85.0), 4 * alone.se[0]);
    // Beside it the other value explains nothing more: under MAR the
    // current (complete) value, under MNAR the value of the visit before.
    const Logistic withOther = fitLogistic(both, r.left);
    EXPECT_NEAR(withOther.beta[2], 0.0, 4 * withOther.se[2]);
    EXPECT_NEAR(withOther.beta[1], c.beta, 4 * withOther.se[1]);
  }
}

// The model's mean and sd at a visit, by which the rule standardizes a
// value, against the values the run makes.
TEST(Dropout, TheModelsMeanAndSdAtEachVisitAreThoseOfTheValues) {
  const Fields many = {{u"txtNumReplicas", u"1"},           {u"txtNumGrupos", u"2"},
                       {u"txtNumCasos", u"20000"},          {u"txtNumVisitas", u"5"},
                       {u"chkEfectosIndependientes", u"1"}, {u"txtAbanonosGenerales", u"0"}};
  struct Case {
    const char* name;
    Fields fields;
  };
  const std::vector<Case> cases = {
      {"formula 1, correlations", many + Fields{{u"txtSdv(0)", u"1,5"}, {u"txtCov(2)", u"-0,4"}}},
      {"formula 1, covariances", many + Fields{{u"txtSdv(0)", u"1,5"},
                                               {u"txtSdv(2)", u"0,5"},
                                               {u"txtCov(2)", u"0,8"},
                                               {u"optTipusMatriu(1)", u"1"},
                                               {u"optTipusMatriu(2)", u"0"},
                                               {u"txtMedia(0)", u"2"},
                                               {u"txtMedia(2)", u"-1"}}},
      {"formula 2", many + Fields{{u"chkVariacionPaciente", u"0"}, {u"txtSdvModel", u"3,5"}}},
      {"formula 2, %CV", many + Fields{{u"chkVariacionPaciente", u"0"}, {u"chkCV", u"1"}, {u"txtCV", u"20"}}},
      {"formula 3", many + Fields{{u"chkModelMixte", u"0"}, {u"txtSdvModel", u"1,2"}, {u"txtEffectSize(1)", u"4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState w(form2Table());
    for (const auto& [name, text] : c.fields) {
      const ControlSpec* s = w.find(name);
      if (s->kind == ControlKind::CheckBox || s->kind == ControlKind::Option) w.setState(name, text == u"1");
      else w.setText(name, text);
    }
    const GeneralModelInputs in = readGeneralModelInputs(bindGeneralModel(w), RegionalSettings::withDecimal(u','));
    const Made m = run(c.fields);
    ASSERT_TRUE(m.ok);
    std::map<std::pair<int, int>, std::vector<double>> values;
    for (const DataLine& l : m.lines) values[{l.group, l.visit}].push_back(l.value);
    for (const auto& [at, v] : values) {
      double sum = 0, squares = 0;
      for (double x : v) sum += x;
      const double mean = sum / v.size();
      for (double x : v) squares += (x - mean) * (x - mean);
      const double sd = std::sqrt(squares / (v.size() - 1));
      const double modelSd = in.modelSd(at.first, at.second);
      EXPECT_NEAR(mean, in.expectedMean(at.first, at.second), 4 * modelSd / std::sqrt(v.size()))
          << "group " << at.first << " visit " << at.second;
      // The sd of a sample's sd is about sd / sqrt(2n).
      EXPECT_NEAR(sd, modelSd, 4 * modelSd / std::sqrt(2.0 * v.size()))
          << "group " << at.first << " visit " << at.second;
    }
  }
}

// --- What keeps today's bytes -------------------------------------------------

TEST(Dropout, TextsThatSayNothingNewAndAnEffectOf0WriteTheSameBytes) {
  const Fields design = {{u"txtNumCasos", u"300"}, {u"txtNumVisitas", u"6"}, {u"txtAbanonosGenerales", u"12"}};
  const Fields monotone = design + Fields{{u"chkAbandonoDefinitivo", u"1"}};
  Fields everyGroup = design, everyVisit = monotone;
  for (int g = 1; g <= 5; ++g) everyGroup.push_back({elementName(u"txtAbandonoGrupo", g), u"12"});
  for (int k = 1; k <= 9; ++k) everyVisit.push_back({elementName(u"txtAbandonoVisita", k), u"12,4"});
  struct Case {
    const char* name;
    Fields fields, same;
  };
  const std::vector<Case> cases = {
      {"MAR with an effect of 0", monotone + Fields{{u"optMecanismo(2)", u"1"}, {u"txtEfectoAbandono", u"0"}},
       monotone},
      {"MNAR with an effect of 0,0", monotone + Fields{{u"optMecanismo(3)", u"1"}, {u"txtEfectoAbandono", u"0,0"}},
       monotone},
      {"every group's rate the general one", everyGroup, design},
      {"every visit's rate rounding to the general one", everyVisit, monotone},
      {"blanks in a group's rate", design + Fields{{u"txtAbandonoGrupo(2)", u"  "}}, design},
      {"a group's rate rounding half to even, as the general one",
       design + Fields{{u"txtAbanonosGenerales", u"2"}, {u"txtAbandonoGrupo(3)", u"2,5"}},
       design + Fields{{u"txtAbanonosGenerales", u"2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made a = run(c.fields, true), b = run(c.same, true);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.file, b.file);
  }
  // An effect other than 0 changes decisions only, never the values.
  const Made mar = run(monotone + Fields{{u"optMecanismo(2)", u"1"}, {u"txtEfectoAbandono", u"2"}}, true);
  const Made mcar = run(monotone, true);
  ASSERT_EQ(mar.lines.size(), mcar.lines.size());
  bool differ = false;
  for (size_t i = 0; i < mar.lines.size(); ++i) {
    EXPECT_EQ(mar.lines[i].value, mcar.lines[i].value);
    differ = differ || mar.lines[i].dropped != mcar.lines[i].dropped;
  }
  EXPECT_TRUE(differ);
}

// --- Refusals ---------------------------------------------------------------------

TEST(Dropout, AMechanismByTheValueNeedsTheMonotoneModeAndFailsBeforeTheFile) {
  for (const Text option : {u"optMecanismo(2)", u"optMecanismo(3)"}) {
    const Made m = run({{option, u"1"}, {u"txtEfectoAbandono", u"1"}}, true);
    EXPECT_FALSE(m.ok);
    EXPECT_TRUE(m.file.empty());
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_NE(toUtf8(m.messages[0]).find("«Abandono definitivo»"), std::string::npos) << toUtf8(m.messages[0]);
    EXPECT_EQ(m.failedControls, std::vector<Text>{option});
  }
  // Its effect, unreadable, fails there too; unused under MCAR, it never fails.
  const Made bad =
      run({{u"chkAbandonoDefinitivo", u"1"}, {u"optMecanismo(3)", u"1"}, {u"txtEfectoAbandono", u"1E400"}}, true);
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.file.empty());
  EXPECT_EQ(bad.failedControls, std::vector<Text>{u"txtEfectoAbandono"});
  EXPECT_TRUE(run({{u"txtEfectoAbandono", u"1E400"}}, true).ok);
  // A group's rate that cannot be read fails at its group's first line.
  const Made rate = run({{u"txtAbandonoGrupo(2)", u"1E400"}}, true);
  EXPECT_FALSE(rate.ok);
  EXPECT_EQ(rate.failedControls, std::vector<Text>{u"txtAbandonoGrupo(2)"});
  EXPECT_EQ(std::count(rate.file.begin(), rate.file.end(), '\n'), 2 + 10 * 3);
}

// A percentage out of 0..100, an effect that is no number under a mechanism
// by the value, and a number too large: each fails before the data file,
// naming its field in the message as well.
TEST(Dropout, TextsTheRuleCannotTakeFailBeforeTheFileNamingTheirField) {
  const Fields monotoneMar = {{u"chkAbandonoDefinitivo", u"1"}, {u"optMecanismo(2)", u"1"}};
  const Fields monotoneMnar = {{u"chkAbandonoDefinitivo", u"1"}, {u"optMecanismo(3)", u"1"}};
  struct Case {
    Fields fields;
    const char16_t* control;
    const char* message;
  } cases[] = {
      {{{u"txtAbandonoGrupo(2)", u"150"}}, u"txtAbandonoGrupo(2)", "txtAbandonoGrupo(2) se lee como 150 %, y un"},
      {{{u"txtAbanonosGenerales", u"-5"}}, u"txtAbanonosGenerales", "txtAbanonosGenerales se lee como -5 %"},
      {{{u"txtAbanonosGenerales", u"1e6"}}, u"txtAbanonosGenerales", "se lee como 1000000 %"},
      {{{u"txtNumVisitas", u"10"}, {u"txtAbandonoVisita(9)", u"1.000"}},
       u"txtAbandonoVisita(9)",
       "txtAbandonoVisita(9) se lee como 1000 %"},
      {{{u"chkAbandonoDefinitivo", u"1"}, {u"txtAbandonoGrupo(1)", u"101"}}, u"txtAbandonoGrupo(1)", "101 %"},
      {{{u"txtAbanonosGenerales", u"1E400"}}, u"txtAbanonosGenerales", "Desbordamiento: txtAbanonosGenerales: "},
      {{{u"txtAbandonoVisita(1)", u"1E39"}}, u"txtAbandonoVisita(1)", "txtAbandonoVisita(1): el valor no cabe"},
      {monotoneMar + Fields{{u"txtEfectoAbandono", u"abc"}}, u"txtEfectoAbandono",
       "txtEfectoAbandono no tiene un número"},
      {monotoneMnar + Fields{{u"txtEfectoAbandono", u""}}, u"txtEfectoAbandono",
       "txtEfectoAbandono no tiene un número"},
      {monotoneMnar + Fields{{u"txtEfectoAbandono", u"1E400"}}, u"txtEfectoAbandono", "txtEfectoAbandono: el número"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.control));
    const Made m = run(c.fields, true);
    EXPECT_FALSE(m.ok);
    EXPECT_TRUE(m.file.empty());
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_NE(toUtf8(m.messages[0]).find(c.message), std::string::npos) << toUtf8(m.messages[0]);
    EXPECT_EQ(m.failedControls, std::vector<Text>{c.control});
  }
  // The edges, and percentages the run never uses (a sixth group, a visit
  // beyond the count), run.
  for (const Fields& fine :
       {Fields{{u"txtAbanonosGenerales", u"100"}}, Fields{{u"txtAbanonosGenerales", u"0"}},
        Fields{{u"txtAbanonosGenerales", u"100,4"}}, Fields{{u"txtNumGrupos", u"2"}, {u"txtAbandonoGrupo(3)", u"150"}},
        Fields{{u"txtAbandonoVisita(5)", u"-1"}}, monotoneMar + Fields{{u"txtEfectoAbandono", u"0"}}})
    EXPECT_TRUE(run(fine, true).ok) << toUtf8(fine.back().first) << "=" << toUtf8(fine.back().second);
}

// What the dropout's texts act as, told where a person likely meant
// something else; nothing for texts taken as typed.
TEST(Dropout, WarningsSayWhatAFractionAndAnEffectActAs) {
  struct Case {
    Fields fields;
    std::vector<std::string> warnings;
  } cases[] = {
      {{}, {}},
      {{{u"txtAbanonosGenerales", u"10,5"}},
       {"txtAbanonosGenerales=10,5 actúa como 10 %: el porcentaje de abandono se redondea al entero (al par en los "
        "medios)"}},
      {{{u"txtAbandonoGrupo(2)", u"2,7"}, {u"txtAbandonoVisita(1)", u"0,2"}},
       {"txtAbandonoVisita(1)=0,2 actúa como 0 %", "txtAbandonoGrupo(2)=2,7 actúa como 3 %"}},
      {{{u"txtNumGrupos", u"1"}, {u"txtAbandonoGrupo(2)", u"2,7"}}, {}},
      {{{u"txtAbanonosGenerales", u"12"}, {u"txtEfectoAbandono", u"0,5"}},
       {"txtEfectoAbandono=0,5 no se usa: el abandono completamente al azar (optMecanismo(1))"}},
      {{{u"chkAbandonoDefinitivo", u"1"}, {u"optMecanismo(2)", u"1"}, {u"txtEfectoAbandono", u"-25"}},
       {"txtEfectoAbandono=-25: un efecto de más de ±20 por sd del valor hace del abandono casi un umbral"}},
      {{{u"chkAbandonoDefinitivo", u"1"}, {u"optMecanismo(3)", u"1"}, {u"txtEfectoAbandono", u"20"}}, {}},
  };
  for (const Case& c : cases) {
    WindowState w(form2Table());
    for (const auto& [name, text] : c.fields) {
      const ControlSpec* control = w.find(name);
      if (control->kind == ControlKind::Option || control->kind == ControlKind::CheckBox) w.setState(name, 1);
      else w.setText(name, text);
    }
    const ParametrosModelGeneral p = bindGeneralModel(w);
    const std::vector<Text> got = dropoutWarnings(p, readGeneralModelInputs(p, RegionalSettings::withDecimal(u',')));
    ASSERT_EQ(got.size(), c.warnings.size()) << (got.empty() ? "" : toUtf8(got[0]));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(toUtf8(got[i]).substr(0, c.warnings[i].size()), c.warnings[i]);
  }
}

TEST(Dropout, TheBatchCommandRefusesAMechanismByTheValueWithoutTheMonotoneMode) {
  for (const char* order : {"modelo-general", "simulacion", "potencia", "tamano-muestral"}) {
    std::ostringstream out, err;
    EXPECT_EQ(runBatch({order, "--semilla", "1", "optMecanismo(2)=1"}, out, err), kExitUsage) << order;
    EXPECT_NE(err.str().find("necesita «Abandono definitivo» (chkAbandonoDefinitivo=1)"), std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace simensayo
