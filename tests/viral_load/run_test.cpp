/*
 * Runs the viral load simulation against fake files, screen, generators and random numbers, then
 * checks the text file it writes and the messages it shows. Form texts are bound into parameters,
 * edited by a test, and passed to simulateViralLoad with the environment taken from the configured
 * fakes. Helpers then split Simulacion.txt into lines or fields for comparison. The tests cover
 * line order, number reading under both decimal signs, the dispersion matrix, and how far the file
 * gets when a run fails. A final test compares formatValue with the general formatPattern over
 * many floats. Tests share only constants and helpers, so no state passes between them.
 */
#include "viral_load/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/number_text.h"
#include "support/fakes.h"
#include "viral_load/text_format.h"
#include "viral_load/viral_load_binding.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::FakeEnvironment;

// The trailing space is part of the expected text and counts towards the 79 characters, so
// trimming it breaks every comparison with the first line.
constexpr char kHeader[] = "REPLICA, INDIVIDUO, TRATAMIENTO(0,1), VISITA(0,1,3,6,9,12,15,18,21,24), LOG_CV ";
// Ten visit times, which is why the expected line counts below are multiples of 10. They must stay
// in the order of the header's VISITA list, because the order test walks them alongside the file.
constexpr int kTimes[] = {0, 1, 3, 6, 9, 12, 15, 18, 21, 24};

// Binds a freshly built window on each call, so a test can edit the returned texts without
// affecting another run.
ParametrosCargaViral defaults() { return bindViralLoad(WindowState(form1Table())); }

// Draws that make every error draw exactly one standard normal unit (u1 at a
// quarter turn, u2 with -2 ln u2 = 1).
std::vector<double> unitErrors(int lines) {
  std::vector<double> d;
  for (int i = 0; i < lines; ++i) {
    // One line takes two draws, in this order. The angle 2 pi 0.25 has sine 1, and exp(-0.5) gives
    // sqrt(-2 ln u2) = sqrt(1) = 1, so the product is exactly one unit.
    d.push_back(0.25);
    d.push_back(std::exp(-0.5));
  }
  return d;
}

// One data line split at its blanks. The value stays text because it may use a decimal comma or
// lack a whole digit, as in ",500", which numeric extraction would not read as intended.
struct Fields {
  int r, i, k, t;
  std::string value;
};

// Checks the header and parses the remaining lines in file order. It uses EXPECT with an explicit
// guard because gtest's ASSERT macros return without a value and so cannot be used in a function
// that returns a vector.
std::vector<Fields> dataLines(const std::string& file) {
  std::vector<std::string> lines = crlfLines(file);
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines[0], kHeader);
  }
  std::vector<Fields> out;
  for (size_t n = 1; n < lines.size(); ++n) {
    std::istringstream s(lines[n]);
    Fields f;
    s >> f.r >> f.i >> f.k >> f.t >> f.value;
    out.push_back(f);
  }
  return out;
}

// A run with zero cases still writes the header and its CR LF, and nothing after them.
TEST(CargaViral, HeaderIsTheFixed79CharacterLine) {
  EXPECT_EQ(std::string(kHeader).size(), 79u);
  FakeEnvironment fx;
  ParametrosCargaViral p = defaults();
  p.sNumCasos = u"0";
  RunEnvironment env = fx.env();
  ASSERT_TRUE(simulateViralLoad(p, env));
  EXPECT_EQ(fx.files.files[u"Simulacion.txt"], std::string(kHeader) + "\r\n");
}

// The split uses integer division. With 41 cases, 41 / 2 = 20, so cases 1 to 20 are in group 1 and
// 21 to 41 in group 2. With a single case 1 / 2 = 0, so case 1 is already in group 2; several
// later tests rely on this.
TEST(CargaViral, LinesFollowReplicateGroupCaseVisitOrderWithTheGroupsSplitAtHalf) {
  for (int cases : {40, 41, 1, 0, 2}) {
    SCOPED_TRACE(cases);
    FakeEnvironment fx;
    ParametrosCargaViral p = defaults();
    p.sNumCasos = Text(u"") + fromUtf8(std::to_string(cases));
    RunEnvironment env = fx.env();
    ASSERT_TRUE(simulateViralLoad(p, env));
    EXPECT_TRUE(fx.screen.messages.empty());

    std::vector<Fields> got = dataLines(fx.files.files[u"Simulacion.txt"]);
    // The default is 2 replicates, each with 10 visits per case. This has to be an ASSERT, since
    // the loops below index got without a bounds check.
    ASSERT_EQ(got.size(), static_cast<size_t>(2 * cases * 10));
    size_t n = 0;
    for (int r = 1; r <= 2; ++r)
      for (int i = 1; i <= cases; ++i)
        for (int t : kTimes) {
          const Fields& f = got[n++];
          EXPECT_EQ(f.r, r);
          EXPECT_EQ(f.i, i);
          EXPECT_EQ(f.k, i <= cases / 2 ? 1 : 2) << "case " << i;
          EXPECT_EQ(f.t, t);
        }
  }
}

// Both 2.5 and "2,5" give 2 while 3.5 gives 4, so halves go to the even neighbour. Text without a
// leading number counts as 0, and a negative count gives no lines instead of an error.
TEST(CargaViral, ReplicateCountIsLeadingNumberRoundedHalfToEven) {
  struct Case {
    const char16_t* text;
    int replicas;
  } cases[] = {{u"0", 0}, {u"2,5", 2}, {u"2.5", 2}, {u"3.5", 4}, {u"abc", 0}, {u"-3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    FakeEnvironment fx;
    ParametrosCargaViral p = defaults();
    p.sNumCasos = u"1";
    p.sNumReplicas = c.text;
    RunEnvironment env = fx.env();
    ASSERT_TRUE(simulateViralLoad(p, env));
    std::vector<Fields> got = dataLines(fx.files.files[u"Simulacion.txt"]);
    ASSERT_EQ(got.size(), static_cast<size_t>(c.replicas * 10));
    if (c.replicas > 0) {
      EXPECT_EQ(got.back().r, c.replicas);
    }
  }
}

// The empty txtSdv(1) and the word in txtMedia(0) make a run fail when lines are due, as the
// writer failure table shows. Success here therefore proves that these fields are read only once a
// line needs them. Both ways of having no lines are tried: no replicates, and no cases.
TEST(CargaViral, RunsWithoutDataLinesNeverReadTheLineFields) {
  for (const char16_t* replicas : {u"0", u"x"}) {
    FakeEnvironment fx;
    ParametrosCargaViral p = defaults();
    p.sNumReplicas = replicas;
    p.sSdv[1] = u"";
    p.sMedia[0] = u"nada";
    RunEnvironment env = fx.env();
    EXPECT_TRUE(simulateViralLoad(p, env));
    EXPECT_TRUE(fx.screen.messages.empty());
    EXPECT_EQ(fx.random.drawCount, 0);
  }
  FakeEnvironment fx;
  ParametrosCargaViral p = defaults();
  p.sNumCasos = u"0";
  p.sSdv[1] = u"";
  RunEnvironment env = fx.env();
  EXPECT_TRUE(simulateViralLoad(p, env));
}

// Effects (1, -2, 0.5) for every case and an error of one unit:
// b0 = 8.3412 + 0.025 = 8.3662, b1 = (k-1) 0.13 - 1.642,
// slope = -0.24 + 0.0095 = -0.2305, e = 2.52.
TEST(CargaViral, LineValueAddsTheFourPartsPerVisitTime) {
  FakeEnvironment fx;
  // The generator supplies standardised effects, which the run scales by the deviations: 1 x
  // 0.025, -2 x 0.821 = -1.642 and 0.5 x 0.019 = 0.0095.
  fx.generators = testing::FixedGenerator({1.0, -2.0, 0.5});
  // One replicate of 2 cases at 10 visits is 20 lines, hence the 40 draws checked at the end.
  fx.random = testing::ScriptedRandom(unitErrors(20));
  ParametrosCargaViral p = defaults();
  p.sNumCasos = u"2";
  p.sNumReplicas = u"1";
  p.sFijaIntercept = u"8,3412";
  RunEnvironment env = fx.env();
  ASSERT_TRUE(simulateViralLoad(p, env));
  std::vector<std::string> lines = crlfLines(fx.files.files[u"Simulacion.txt"]);
  ASSERT_EQ(lines.size(), 21u);
  // 8.3662 - 1.642 + 2.52 = 9.2442. Later visits add slope times time, so time 12 gives 9.2442 -
  // 2.766 = 6.4782, and group 2 starts from 9.2442 + 0.13 = 9.3742.
  EXPECT_EQ(lines[1], "1 1 1 0 9,244");  // visit time 0: b0 + b1 + e
  EXPECT_EQ(lines[2], "1 1 1 1 9,014");
  EXPECT_EQ(lines[5], "1 1 1 9 7,170");   // the last time of one digit
  EXPECT_EQ(lines[6], "1 1 1 12 6,478");  // the first of two
  EXPECT_EQ(lines[10], "1 1 1 24 3,712");
  EXPECT_EQ(lines[11], "1 2 2 0 9,374");  // the treatment's 0,13 in group 2
  EXPECT_EQ(lines[13], "1 2 2 3 8,683");
  EXPECT_EQ(lines[20], "1 2 2 24 3,842");
  EXPECT_EQ(fx.random.drawCount, 40);
}

// With the treatment part and all deviations at 0, the first line shows the intercept alone. A
// negative value keeps its sign before the separator, but -0.0004 rounds to zero and loses it. The
// row with a point setting also shows that the intercept text "0,5" still reads as 0.5 there.
TEST(CargaViral, ValuesBelowOneHaveNoWholeDigit) {
  struct Case {
    const char16_t* intercept;
    char16_t decimal;
    const char* line;
  } cases[] = {{u"-0,24", u',', "1 1 2 0 -,240"},
               {u"0,5", u',', "1 1 2 0 ,500"},
               {u"0,5", u'.', "1 1 2 0 .500"},
               {u"-0,0004", u',', "1 1 2 0 ,000"},
               {u"12,3456", u',', "1 1 2 0 12,346"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.intercept));
    FakeEnvironment fx;
    fx.regional = RegionalSettings::withDecimal(c.decimal);
    ParametrosCargaViral p = defaults();
    p.sNumCasos = u"1";
    p.sNumReplicas = u"1";
    p.sFijaIntercept = c.intercept;
    // The only case falls in group 2, so the default 0.13 would otherwise be added to the
    // intercept.
    p.sFijaTratamiento = u"0";
    p.sSdv = {u"0", u"0", u"0", u"0"};
    RunEnvironment env = fx.env();
    ASSERT_TRUE(simulateViralLoad(p, env));
    EXPECT_EQ(crlfLines(fx.files.files[u"Simulacion.txt"]).at(1), c.line);
  }
}

// Only the error remains (fixed effects and effect deviations 0): the first
// group reads txtSdv(0) by regional reading, the second by tolerant reading.
TEST(CargaViral, ErrorFieldsAreReadRegionallyForTheFirstGroupAndTolerantlyForTheSecond) {
  // Under a point setting the comma in the deviation text is not a decimal sign for the regional
  // reading, so 2.52 becomes 252 in group 1. The tolerant reading still gives 2.52 in group 2, and
  // the two groups of the same run differ by a factor of 100.
  struct Case {
    char16_t decimal;
    const char* group1;
    const char* group2;
  } cases[] = {{u',', "1 1 1 0 2,520", "1 2 2 0 2,520"}, {u'.', "1 1 1 0 252.000", "1 2 2 0 2.520"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.decimal));
    FakeEnvironment fx;
    fx.regional = RegionalSettings::withDecimal(c.decimal);
    fx.random = testing::ScriptedRandom(unitErrors(20));
    ParametrosCargaViral p = defaults();
    p.sNumCasos = u"2";
    p.sNumReplicas = u"1";
    p.sFijaIntercept = p.sFijaTratamiento = p.sFijaVisita = u"0";
    p.sSdv[1] = p.sSdv[2] = p.sSdv[3] = u"0";
    RunEnvironment env = fx.env();
    ASSERT_TRUE(simulateViralLoad(p, env));
    std::vector<std::string> lines = crlfLines(fx.files.files[u"Simulacion.txt"]);
    EXPECT_EQ(lines.at(1), c.group1);
    EXPECT_EQ(lines.at(11), c.group2);
  }
}

TEST(CargaViral, EffectDeviationsAreReadRegionally) {
  // Under a point setting "0,025" reads 25: b0 = 8.34 + 25 with effect 1.
  FakeEnvironment fx;
  // The expected 33.470 is 8.34 + 25 + 0.13. The last part is the treatment, because a single case
  // belongs to group 2.
  fx.regional = RegionalSettings::withDecimal(u'.');
  fx.generators = testing::FixedGenerator({1.0, 0.0, 0.0});
  ParametrosCargaViral p = defaults();
  p.sNumCasos = u"1";
  p.sNumReplicas = u"1";
  p.sSdv[0] = u"0";
  RunEnvironment env = fx.env();
  ASSERT_TRUE(simulateViralLoad(p, env));
  EXPECT_EQ(crlfLines(fx.files.files[u"Simulacion.txt"]).at(1), "1 1 2 0 33.470");
}

TEST(CargaViral, EffectsAreDrawnOnceAndSharedByTheReplicates) {
  FakeEnvironment fx;
  // Fills the effects matrix with a distinct value per cell, with rows for cases and columns for
  // effects, both counted from 1. Case 1 gets 11, 12, 13 and case 2 gets 21, 22, 23, so a row used
  // for the wrong case would show.
  fx.generators.fill = [](int32_t n, int32_t cases, Matrix&, Matrix& effects, int16_t) {
    for (int32_t i = 1; i <= cases; ++i)
      for (int32_t v = 1; v <= n; ++v) effects(i, v) = i * 10.0 + v;
  };
  ParametrosCargaViral p = defaults();
  p.sNumCasos = u"3";
  p.sSdv[0] = u"0";  // no error: replicates repeat each other
  RunEnvironment env = fx.env();
  ASSERT_TRUE(simulateViralLoad(p, env));
  EXPECT_EQ(fx.generators.created, 1);
  EXPECT_EQ(fx.generators.calls, 1);
  EXPECT_EQ(fx.generators.released, 1);
  std::vector<Fields> got = dataLines(fx.files.files[u"Simulacion.txt"]);
  ASSERT_EQ(got.size(), 60u);
  // Three cases at 10 visits make 30 lines per replicate, so line n of the first replicate pairs
  // with line n + 30 of the second.
  for (size_t n = 0; n < 30; ++n) EXPECT_EQ(got[n].value, got[n + 30].value);
  EXPECT_NE(got[0].value, got[10].value);  // every case has its own row
  EXPECT_EQ(fx.random.drawCount, 120);     // the draws are taken all the same
}

TEST(CargaViral, DispersionMatrixFromTheDefaultTexts) {
  FakeEnvironment fx;
  RunEnvironment env = fx.env();
  ASSERT_TRUE(simulateViralLoad(defaults(), env));
  const Matrix& m = fx.generators.lastDispersion;
  EXPECT_EQ(fx.generators.lastN, 3);
  EXPECT_EQ(fx.generators.lastCases, 40);
  EXPECT_EQ(fx.generators.lastKind, -1);
  ASSERT_EQ(m.upperRow(), 3);
  // In the default mode each cell is scaled by the deviations of its two effects: 0.143 x 0.025 x
  // 0.821 = 0.002935075, and likewise -0.261 x 0.025 x 0.019 = -0.000123975. The diagonal is 1 all
  // the same, and the lower triangle stays at 0.
  EXPECT_NEAR(m(1, 2), 0.002935075, 1e-15);
  EXPECT_NEAR(m(1, 3), -0.000123975, 1e-15);
  EXPECT_NEAR(m(2, 3), -0.007612312, 1e-15);
  for (int d = 1; d <= 3; ++d) EXPECT_EQ(m(d, d), 1.0);
  EXPECT_EQ(m(2, 1), 0.0);

  WindowState w(form1Table());
  // With this option the cells reach the generator unscaled, as 0.143, -0.261 and -0.488, and the
  // kind passed is 0 instead of -1.
  w.setState(u"optTipusMatriu(2)", 1);
  w.setText(u"txtNumVariables", u"4");
  w.setText(u"txtCov(4)", u"2");  // the diagonal boxes are read by nothing
  FakeEnvironment fx2;
  RunEnvironment env2 = fx2.env();
  ASSERT_TRUE(simulateViralLoad(bindViralLoad(w), env2));
  const Matrix& c = fx2.generators.lastDispersion;
  EXPECT_EQ(fx2.generators.lastKind, 0);
  EXPECT_EQ(fx2.generators.lastN, 4);
  ASSERT_EQ(c.upperRow(), 4);
  EXPECT_DOUBLE_EQ(c(1, 2), 0.143);
  EXPECT_DOUBLE_EQ(c(1, 3), -0.261);
  EXPECT_DOUBLE_EQ(c(2, 3), -0.488);
  EXPECT_EQ(c(2, 2), 1.0);
  // The matrix takes its size from txtNumVariables, but only the first three effects are filled,
  // so the fourth diagonal cell remains 0.
  EXPECT_EQ(c(4, 4), 0.0);
}

// 32767 is the largest signed 16-bit value. A loop counter of that width could not step past it to
// end the loop, so both the case loop and the replicate loop are run up to this limit.
TEST(CargaViral, CountsOf32767RunToTheEnd) {
  struct Case {
    const char16_t* cases;
    const char16_t* replicas;
    const char* lastLine;
  } rows[] = {{u"32767", u"1", "1 32767 2 24 "}, {u"1", u"32767", "32767 1 2 24 "}};
  for (const Case& c : rows) {
    FakeEnvironment fx;
    ParametrosCargaViral p = defaults();
    p.sNumCasos = c.cases;
    p.sNumReplicas = c.replicas;
    RunEnvironment env = fx.env();
    ASSERT_TRUE(simulateViralLoad(p, env));
    EXPECT_TRUE(fx.screen.messages.empty());
    std::vector<std::string> lines = crlfLines(fx.files.files[u"Simulacion.txt"]);
    EXPECT_EQ(lines.size(), 1u + 327670u);
    // rfind with position 0 tests for a prefix; the value at the end of the line depends on the
    // draws and is left out.
    EXPECT_EQ(lines.back().rfind(c.lastLine, 0), 0u) << lines.back();
  }
}

// Failures while the file is written: the message, the file as far as it got,
// the pointer back.
TEST(CargaViral, FailuresInTheWriterKeepTheLinesBeforeThem) {
  // The expected line count tells when a field is read. The treatment part is first needed by case
  // 21, after the header and 20 x 10 lines. A visit part of 2E37 still fits at time 15 (3e38) but
  // not at time 18 (3.6e38, above the float limit of about 3.4e38), which leaves the header and
  // seven lines.
  struct Case {
    const char* name;
    void (*edit)(ParametrosCargaViral&);
    const char16_t* message;
    size_t lines;  // header included; 0: the texts make the failure certain before the first case's
                   // lines are whole, and the file is never emptied
  } cases[] = {
      {"unreadable effect deviation", [](ParametrosCargaViral& p) { p.sSdv[1] = u""; },
       u"Se ha producido el error: No coinciden los tipos: txtSdv(1): '' no es un número", 0},
      {"unreadable error mean, first group", [](ParametrosCargaViral& p) { p.sMedia[0] = u"cero"; },
       u"Se ha producido el error: No coinciden los tipos: txtMedia(0): 'cero' no es un número", 0},
      {"visit part beyond 32 bits at time 18", [](ParametrosCargaViral& p) { p.sFijaVisita = u"2E37"; },
       u"Se ha producido el error: Desbordamiento: el valor no cabe en un real de 32 bits", 8},
      {"replicate count beyond 16 bits", [](ParametrosCargaViral& p) { p.sNumReplicas = u"40000"; },
       u"Se ha producido el error: Desbordamiento: txtNumReplicas: el valor no cabe en un entero de 16 bits", 0},
      {"unreadable effect mean", [](ParametrosCargaViral& p) { p.sMedia[3] = u"abc"; },
       u"Se ha producido el error: No coinciden los tipos: txtMedia(3): 'abc' no es un número", 0},
      {"intercept part beyond 32 bits", [](ParametrosCargaViral& p) { p.sFijaIntercept = u"1e39"; },
       u"Se ha producido el error: Desbordamiento: txtFijaIntercept: el valor no cabe en un real de 32 bits", 1},
      {"treatment part beyond 32 bits in the second group",
       [](ParametrosCargaViral& p) { p.sFijaTratamiento = u"1e39"; },
       u"Se ha producido el error: Desbordamiento: txtFijaTratamiento: el valor no cabe en un real de 32 bits",
       1 + 20 * 10},
      {"normal draw beyond 32 bits", [](ParametrosCargaViral& p) { p.sSdv[0] = u"1e308"; },
       u"Se ha producido el error: Desbordamiento: txtSdv(0): el valor no cabe en un real de 32 bits", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment fx;
    // An arbitrary pointer value other than the hourglass, so the later checks can tell restoring
    // the previous pointer from resetting it to a default. The message appears while the hourglass
    // is still set, and the pointer is restored afterwards.
    fx.screen.pointer = 5;
    ParametrosCargaViral p = defaults();
    c.edit(p);
    RunEnvironment env = fx.env();
    EXPECT_FALSE(simulateViralLoad(p, env));
    ASSERT_EQ(fx.screen.messages.size(), 1u);
    EXPECT_EQ(toUtf8(fx.screen.messages[0]), toUtf8(c.message));
    EXPECT_EQ(fx.screen.pointerAtMessage[0], kHourglass);
    EXPECT_EQ(fx.screen.pointer, 5);
    EXPECT_EQ(fx.files.openNow, 0);
    // Zero lines means the file was never opened, so the content of an earlier run would survive
    // the failure.
    if (c.lines == 0) {
      EXPECT_TRUE(fx.files.opened.empty());
      continue;
    }
    std::vector<std::string> lines = crlfLines(fx.files.files[u"Simulacion.txt"]);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines.at(0), kHeader);
  }
}

// The first group would read this text regionally and the second reads it tolerantly, so the run
// succeeds only because no case is in group 1.
TEST(CargaViral, ErrorFieldsOfTheFirstGroupAreNotReadWhenItIsEmpty) {
  FakeEnvironment fx;
  ParametrosCargaViral p = defaults();
  p.sNumCasos = u"1";  // case 1 belongs to the second group
  p.sSdv[0] = u"dos";  // tolerant reading: 0
  RunEnvironment env = fx.env();
  EXPECT_TRUE(simulateViralLoad(p, env));
  EXPECT_TRUE(fx.screen.messages.empty());
}

TEST(CargaViral, FileFailuresAreReported) {
  FakeEnvironment fx;
  fx.files.refuseOpen = true;
  RunEnvironment env = fx.env();
  EXPECT_FALSE(simulateViralLoad(defaults(), env));
  ASSERT_EQ(fx.screen.messages.size(), 1u);
  EXPECT_EQ(fx.screen.messages[0].rfind(u"Se ha producido el error: ", 0), 0u);

  FakeEnvironment full;
  // The limit falls among the data lines, since the header takes just 81 bytes with its CR LF. The
  // checks below ask that the file end on a whole line and stop close to the limit, so neither a
  // partial line nor a large loss of earlier lines passes.
  full.files.failAfterBytes = 500;
  RunEnvironment env2 = full.env();
  EXPECT_FALSE(simulateViralLoad(defaults(), env2));
  ASSERT_EQ(full.screen.messages.size(), 1u);
  EXPECT_NE(full.screen.messages[0].find(u"Disco lleno"), Text::npos);
  const std::string& file = full.files.files[u"Simulacion.txt"];
  EXPECT_EQ(file, testing::wholeLines(file));
  EXPECT_GT(file.size(), 450u);
  EXPECT_LE(file.size(), 500u);
  EXPECT_EQ(full.files.openNow, 0);
}

// Failures before the file is opened: reported with the same text, no
// hourglass, the file never opened.
TEST(CargaViral, FailuresBeforeTheFileLeaveItUntouched) {
  // Every row fails while the inputs are checked or the matrices and effects are prepared. Only
  // the generator row gets as far as creating a generator, and that one must be released despite
  // the failure.
  struct Case {
    const char* name;
    void (*edit)(ParametrosCargaViral&, FakeEnvironment&);
    const char16_t* description;
    int generatorsCreated;
  } cases[] = {
      {"case count beyond 16 bits", [](ParametrosCargaViral& p, FakeEnvironment&) { p.sNumCasos = u"40000"; },
       u"Desbordamiento: txtNumCasos: el número de pacientes no cabe en un entero de 16 bits (de -32.768 a 32.767)", 0},
      {"fewer than 3 effects", [](ParametrosCargaViral& p, FakeEnvironment&) { p.sNumVariables = u"2"; },
       u"Subíndice fuera del intervalo: txtNumVariables: el ejemplo necesita al menos 3 variables (términos "
       u"aleatorios)",
       0},
      {"negative case count", [](ParametrosCargaViral& p, FakeEnvironment&) { p.sNumCasos = u"-1"; },
       u"Subíndice fuera del intervalo: txtNumCasos: el número de pacientes no puede ser negativo", 0},
      {"effects count beyond 32 bits", [](ParametrosCargaViral& p, FakeEnvironment&) { p.sNumVariables = u"3E10"; },
       u"Desbordamiento: txtNumVariables: el valor no cabe en un entero de 32 bits", 0},
      {"dispersion matrix too large", [](ParametrosCargaViral& p, FakeEnvironment&) { p.sNumVariables = u"100000"; },
       u"Memoria insuficiente", 0},
      {"effects matrix too large",
       [](ParametrosCargaViral& p, FakeEnvironment&) {
         // 32767 rows of 3000 values at 8 bytes each are 786,408,000 bytes, which rounds to the
         // 750 MiB in the message.
         p.sNumCasos = u"32767";
         p.sNumVariables = u"3000";
       },
       u"Memoria insuficiente: una matriz de 750 MiB", 0},
      {"dispersion text beyond 64 bits", [](ParametrosCargaViral& p, FakeEnvironment&) { p.sCov3 = u"1e400"; },
       u"Desbordamiento: txtCov(3): el número no cabe en 64 bits", 0},
      {"generator fails", [](ParametrosCargaViral&, FakeEnvironment& fx) { fx.generators.failWith = true; },
       u"Llamada a procedimiento o argumento no válidos: generador de prueba", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment fx;
    ParametrosCargaViral p = defaults();
    c.edit(p, fx);
    RunEnvironment env = fx.env();
    EXPECT_FALSE(simulateViralLoad(p, env));
    ASSERT_EQ(fx.screen.messages.size(), 1u);
    const Text& m = fx.screen.messages[0];
    EXPECT_EQ(m.rfind(u"Se ha producido el error: ", 0), 0u) << toUtf8(m);
    EXPECT_NE(m.find(c.description), Text::npos) << toUtf8(m);
    EXPECT_TRUE(fx.files.opened.empty());
    EXPECT_TRUE(fx.screen.pointerHistory.empty());  // no hourglass
    EXPECT_EQ(fx.generators.created, c.generatorsCreated);
    EXPECT_EQ(fx.generators.released, fx.generators.created);
  }
}

// A failure that comes from one field names its control, before the file
// or at the first line that reads it; failures of two fields or of none name
// none. The defaults: 2 replicates of 40 cases, covariances.
TEST(CargaViral, AFailureOfOneFieldNamesIt) {
  // Rows set window texts by control name, so the binding is exercised too. The covariance row
  // multiplies 1e300 by 1e300, which exceeds a 64-bit real; two fields share the blame, so no
  // control is named. Rows without a machine function keep the null default and run on an
  // unmodified fake.
  struct Case {
    const char* name;
    std::vector<std::pair<Text, Text>> texts;
    const char16_t* control;  // u"": none
    int lines;                // header included; -1: the file was never opened
    void (*machine)(FakeEnvironment&) = nullptr;
  } cases[] = {
      {"cases beyond 16 bits", {{u"txtNumCasos", u"40000"}}, u"txtNumCasos", -1},
      {"negative cases", {{u"txtNumCasos", u"-1"}}, u"txtNumCasos", -1},
      {"fewer than 3 effects", {{u"txtNumVariables", u"2"}}, u"txtNumVariables", -1},
      {"effects beyond 32 bits", {{u"txtNumVariables", u"3E10"}}, u"txtNumVariables", -1},
      {"a cell beyond 64 bits", {{u"txtCov(3)", u"1e400"}}, u"txtCov(3)", -1},
      {"an sd of a covariance", {{u"txtSdv(2)", u"1e400"}}, u"txtSdv(2)", -1},
      {"a covariance beyond the range", {{u"txtCov(2)", u"1e300"}, {u"txtSdv(1)", u"1e300"}}, u"", -1},
      {"generator fails", {}, u"", -1, [](FakeEnvironment& f) { f.generators.failWith = true; }},
      {"file refused", {}, u"txtBaseDatos", -1, [](FakeEnvironment& f) { f.files.refuseOpen = true; }},
      // Certain before the first case's lines are whole: the file is never emptied.
      {"replicates beyond 16 bits", {{u"txtNumReplicas", u"40000"}}, u"txtNumReplicas", -1},
      {"unreadable effect sd", {{u"txtSdv(1)", u""}}, u"txtSdv(1)", -1},
      {"unreadable effect mean", {{u"txtMedia(3)", u"abc"}}, u"txtMedia(3)", -1},
      {"unreadable error mean", {{u"txtMedia(0)", u"cero"}}, u"txtMedia(0)", -1},
      {"intercept beyond 64 bits", {{u"txtFijaIntercept", u"1e400"}}, u"txtFijaIntercept", -1},
      // The field read beyond a 32-bit float is named; a product that
      // leaves the range names none.
      {"intercept part beyond 32 bits", {{u"txtFijaIntercept", u"1e39"}}, u"txtFijaIntercept", 1},
      {"visit part beyond 32 bits at time 18", {{u"txtFijaVisita", u"2E37"}}, u"", 8},
      {"disk full", {}, u"", 0, [](FakeEnvironment& f) { f.files.failAfterBytes = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState w(form1Table());
    for (const auto& [name, text] : c.texts) w.setText(name, text);
    FakeEnvironment fx;
    if (c.machine) c.machine(fx);
    RunEnvironment env = fx.env();
    EXPECT_FALSE(simulateViralLoad(bindViralLoad(w), env));
    ASSERT_EQ(fx.screen.messages.size(), 1u);
    // Exactly one entry is expected even when no control is to blame; that entry is then the empty
    // text.
    EXPECT_EQ(fx.screen.failedControls, std::vector<Text>{Text(c.control)}) << toUtf8(fx.screen.messages[0]);
    // -1 and 0 differ: with -1 the file was never opened, while with 0 it was opened but no line
    // was stored.
    if (c.lines < 0) EXPECT_TRUE(fx.files.opened.empty());
    else EXPECT_EQ(static_cast<int>(crlfLines(fx.files.files[u"Simulacion.txt"]).size()), c.lines);
  }
}

}  // namespace
}  // namespace simensayo

namespace simensayo {
namespace {

// The line's value text against the general pattern text, over values of every
// magnitude, exact halves and the float range's ends.
TEST(CargaViralValueText, AgreesWithPatternText) {
  // Chosen edge cases: both zeros, negatives that round to zero, ties at the third decimal, a
  // carry from 999.9995 and magnitudes near the float limit.
  std::vector<float> values = {0.0f,     -0.0f,   0.5f,    -0.24f,    0.0625f, -0.0625f,   0.0005f,
                               -0.0005f, 0.0015f, 2.5e-4f, 999.9995f, 1e-30f,  -1e-30f,    3.4e38f,
                               -3.4e38f, 1e15f,   1.2e18f, 9.2e15f,   8.105f,  123456.789f};
  // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
  uint64_t state = 12345;
  for (int n = 0; n < 200000; ++n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high half is used because the low bits of a generator modulo a power of two have short
    // periods. Taking the bits as a float spreads values over all exponents; infinities and NaNs
    // are dropped below.
    uint32_t bits = static_cast<uint32_t>(state >> 32);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f)) values.push_back(f);
    // sixteenths: every other one is an exact half of the third decimal
    values.push_back(static_cast<float>(static_cast<int>(state % 200000) - 100000) / 16.0f);
  }
  // Up to 400,020 values are compared for each separator, and the ASSERT stops at the first
  // mismatch instead of flooding the output.
  for (char decimal : {',', '.'})
    for (float v : values) {
      // The buffers must hold the longest text: -3.4e38 needs a sign, 39 whole digits, the
      // separator and 3 decimals, 44 characters in all. The strings are built from the returned
      // lengths, so no terminator is needed.
      char a[kPatternTextMax], b[kPatternTextMax];
      const size_t na = formatValue(a, v, decimal);
      // No mandatory whole digit and exactly three decimals, the same form that the file's value
      // column uses.
      const size_t nb = formatPattern(b, v, 0, 3, decimal);
      ASSERT_EQ(std::string(a, na), std::string(b, nb)) << v;
    }
}

}  // namespace
}  // namespace simensayo
