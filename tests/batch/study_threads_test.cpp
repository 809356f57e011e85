// Simulation studies through simensayo-lote: patients and replicates of
// their own, monotone dropout, replicates written in shards, and the CSV
// file. The runs make their lines on helper threads.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;

using Words = std::vector<std::string>;

// Builds command lines by joining word lists, runs each in a fresh folder through runFile, and
// parses the bytes of the resulting file back into rows. The tests then compare whole files byte
// for byte, or recover the patients' random effects from the values and compare their moments with
// the matrix that was asked for. Fixed seeds make the statistical checks repeatable, so their
// tolerances are met or missed in the same way on every run. The parsing depends on the file's
// column order and on a patient's visits being in order.
Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The file a run leaves in a fresh folder (its exit status must be 0).
std::string runFile(const Words& words, const std::string& name = "Simulacion.txt") {
  TempDir dir;
  auto r = runLote(words, dir.path());
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. After a failed run the caller still goes on with whatever could be read.
  EXPECT_EQ(r.status, 0) << r.err;
  return readFile(dir / name);
}

// Splits a line at a separator and keeps empty fields, so positions match the file's columns.
std::vector<std::string> fields(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) out.push_back(field);
  // getline yields nothing after a final separator, so the empty last field is added by hand:
  // "7,2," gives 7, 2 and an empty text. A CSV row whose value is missing ends this way and must
  // still count seven fields.
  if (!line.empty() && line.back() == separator) out.push_back("");
  return out;
}

// Data lines "m t g v value" of a general-model text file.
std::vector<std::vector<std::string>> dataLines(const std::string& bytes, size_t headers) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> lines = crlfLines(bytes);
  // Starts after the header lines, whose number depends on the order and the format: two for the
  // general model's text, one for the viral load's.
  for (size_t i = headers; i < lines.size(); ++i)
    if (!lines[i].empty()) rows.push_back(fields(lines[i], ' '));
  return rows;
}

// Reads a number written with either separator. A missing value, written as a lone point, makes
// stod throw, so callers must leave such rows out or run without dropout.
double number(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return std::stod(text);
}

// No error, no fixed slopes, visits at times 0 and 1: a patient's first
// value is its intercept effect a, the second a + b.
const Words kEffectsOnly = {"modelo-general",
                            "--decimal",
                            ",",
                            "Mu=0",
                            "txtSdvError=0",
                            "txtMediaError=0",
                            "txtAbanonosGenerales=0",
                            "txtNumGrupos=2",
                            "txtNumCasos=50",
                            "txtNumVisitas=2",
                            "txtVisita(0)=0",
                            "txtVisita(1)=1",
                            "txtEfectoMedioVisita(1)=0",
                            "txtEffectSize(0)=0",
                            "txtEffectSize(1)=0",
                            "txtMedia(0)=0",
                            "txtMedia(2)=0",
                            "txtSdv(0)=1",
                            "txtSdv(2)=1",
                            "txtCov(2)=0,6"};

struct Effects {
  double a, b;
};

// Each patient's effects, by (replicate, group, patient).
std::map<std::tuple<int, int, int>, Effects> patientEffects(const std::string& bytes) {
  std::map<std::tuple<int, int, int>, Effects> out;
  for (const auto& f : dataLines(bytes, 2)) {
    // The file has the patient before the group; the key puts the group first.
    const auto key = std::tuple{std::stoi(f[0]), std::stoi(f[2]), std::stoi(f[1])};
    // Visit 1 must come before visit 2 of the same patient, because b is obtained by subtracting
    // the a already stored. With an effect of 0,5 and a second value of 0,8, b is 0,3.
    if (f[3] == "1") out[key].a = number(f[4]);
    else out[key].b = number(f[4]) - out[key].a;
  }
  return out;
}

TEST(Studies, TheNewOptionsOffWriteTheDefaultBytes) {
  for (const Words& order : {Words{"modelo-general"}, Words{"simulacion"}, Words{"carga-viral"}}) {
    const Words seeded = order + Words{"--semilla", "11", "txtNumReplicas=3"};
    // The same run with the options spelled out at their off values. Equal bytes show that naming
    // them changes neither the draws nor the layout.
    Words off = seeded + Words{"chkEfectosIndependientes=0", "--formato", "texto"};
    if (order[0] != "carga-viral") off.push_back("chkAbandonoDefinitivo=0");
    EXPECT_EQ(runFile(off), runFile(seeded)) << order[0];
  }
}

TEST(Studies, UntickedTheGroupsAndReplicatesShareTheEffects) {
  const auto fx = patientEffects(runFile(kEffectsOnly + Words{"--semilla", "3"}));
  for (int t = 1; t <= 50; ++t) {
    // Replicate 1, group 1 is the reference; the same patient number must show the same effects in
    // the other group and the other replicate.
    const Effects& first = fx.at({1, 1, t});
    for (int m = 1; m <= 2; ++m)
      for (int g = 1; g <= 2; ++g) {
        EXPECT_FLOAT_EQ(fx.at({m, g, t}).a, first.a);
        // b is a difference of two printed values and carries the rounding of both, hence a wider
        // tolerance than for a, which is read directly.
        EXPECT_NEAR(fx.at({m, g, t}).b, first.b, 1e-5);
      }
  }
}

TEST(Studies, IndependentPatientsHaveEffectsOfTheirOwnDrawnFromTheMatrix) {
  const auto fx = patientEffects(
      runFile(kEffectsOnly + Words{"--semilla", "3", "chkEfectosIndependientes=1", "txtNumReplicas=100"}));
  ASSERT_EQ(fx.size(), 100u * 2 * 50);
  std::set<std::pair<double, double>> seen;
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (const auto& [key, e] : fx) {
    // insert reports false for a pair already present, so any two patients with the same effects
    // fail here.
    EXPECT_TRUE(seen.insert({e.a, e.b}).second) << "replicate " << std::get<0>(key);
    sa += e.a, sb += e.b, saa += e.a * e.a, sbb += e.b * e.b, sab += e.a * e.b;
  }
  const double n = static_cast<double>(fx.size());
  // 10,000 patients: each moment within about four standard errors.
  EXPECT_NEAR(sa / n, 0.0, 0.04);
  EXPECT_NEAR(sb / n, 0.0, 0.04);
  // Variance as the mean of the squares less the square of the mean. Its standard error is the
  // square root of 2/10000, about 0.014, which gives the 0.06.
  EXPECT_NEAR(saa / n - (sa / n) * (sa / n), 1.0, 0.06);
  EXPECT_NEAR(sbb / n - (sb / n) * (sb / n), 1.0, 0.06);
  // Both standard deviations are 1, so the covariance is the 0,6 set in txtCov(2). Its standard
  // error is the square root of 1.36/10000, about 0.012.
  EXPECT_NEAR(sab / n - (sa / n) * (sb / n), 0.6, 0.05);
}

TEST(Studies, IndependentViralLoadDrawsNewEffectsForEveryReplicate) {
  // A zero txtSdv(0) takes the measurement error out; otherwise the first values would differ
  // between replicates even with shared effects.
  const Words run = {"carga-viral", "--semilla", "4", "txtNumReplicas=2", "txtSdv(0)=0"};
  auto firstValues = [](const std::string& bytes) {
    std::map<int, std::vector<std::string>> byReplicate;  // visit 0 of each case
    for (const auto& f : dataLines(bytes, 1))
      if (f[3] == "0") byReplicate[std::stoi(f[0])].push_back(f[4]);
    return byReplicate;
  };
  auto shared = firstValues(runFile(run));
  // Compares the printed texts, case by case and in file order.
  EXPECT_EQ(shared[1], shared[2]);
  auto own = firstValues(runFile(run + Words{"chkEfectosIndependientes=1"}));
  // 40 cases without txtNumCasos being given; a change of that default needs a change here.
  ASSERT_EQ(own[1].size(), 40u);
  for (size_t i = 0; i < own[1].size(); ++i) EXPECT_NE(own[1][i], own[2][i]) << i;
}

// Without error and fixed effects, a case's value at time 0 is the sum of its
// first two effects and its value at time 1 less that is its third: their
// sample covariance over 10,000 cases of their own is the matrix's.
TEST(Studies, IndependentViralLoadEffectsAreDrawnFromTheMatrix) {
  const std::string file =
      runFile({"carga-viral", "--semilla", "6", "--decimal", ",", "chkEfectosIndependientes=1", "txtNumReplicas=100",
               "txtNumCasos=100", "txtSdv(0)=0", "txtFijaIntercept=0", "txtFijaTratamiento=0", "txtFijaVisita=0",
               "txtSdv(1)=1", "txtSdv(2)=1", "txtSdv(3)=1"});
  std::map<std::pair<int, int>, std::pair<double, double>> atTimes;  // (replicate, case) -> times 0 and 1
  for (const auto& f : dataLines(file, 1)) {
    auto& v = atTimes[{std::stoi(f[0]), std::stoi(f[1])}];
    // The fourth column is the time here, and it starts at 0. Rows of later times are skipped.
    if (f[3] == "0") v.first = number(f[4]);
    if (f[3] == "1") v.second = number(f[4]);
  }
  ASSERT_EQ(atTimes.size(), 100u * 100);
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (const auto& [key, v] : atTimes) {
    // With effects 1, 2 and 3, x is the sum of the first two and y is the third, since the value
    // at time 1 is the sum of the three.
    const double x = v.first, y = v.second - v.first;
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  const double n = static_cast<double>(atTimes.size());
  // The default correlations: 0.143 between effects 1 and 2, -0.261 and
  // -0.488 between each of them and effect 3; each moment within about
  // four standard errors.
  EXPECT_NEAR(sxx / n - (sx / n) * (sx / n), 2 + 2 * 0.143, 0.13);
  EXPECT_NEAR(syy / n - (sy / n) * (sy / n), 1.0, 0.06);
  // The covariance of a sum with effect 3 is the sum of the two covariances, -0.749.
  EXPECT_NEAR(sxy / n - (sx / n) * (sy / n), -0.261 - 0.488, 0.07);
  EXPECT_NEAR(sx / n, 0.0, 0.06);
  EXPECT_NEAR(sy / n, 0.0, 0.04);
}

TEST(Studies, MonotoneDropoutKeepsTheFirstVisitAndNeverReturnsAPatient) {
  const Words run = {"modelo-general",
                     "--semilla",
                     "9",
                     "chkAbandonoDefinitivo=1",
                     "txtAbanonosGenerales=20",
                     "txtNumVisitas=10",
                     "txtNumCasos=400",
                     "txtNumReplicas=5"};
  // Supplies the two header lines for comparison. It runs without definitive dropout but with the
  // same percentage.
  const std::vector<std::string> intermittent =
      crlfLines(runFile(Words{"modelo-general", "--semilla", "9", "txtAbanonosGenerales=20", "txtNumReplicas=1"}));
  for (const Words& mode : {Words{}, Words{"chkEfectosIndependientes=1"}}) {
    // Run once with shared effects and once with independent ones: dropout must behave the same in
    // both.
    const std::string file = runFile(run + mode);
    // The header lines keep their form, the percentage as typed.
    const std::vector<std::string> lines = crlfLines(file.substr(0, 400));
    EXPECT_EQ(lines[0], intermittent[0]);
    EXPECT_EQ(lines[1], intermittent[1]);
    const auto rows = dataLines(file, 2);
    // 5 replicates of 5 groups, 400 patients and 10 visits; the number of groups is the default.
    ASSERT_EQ(rows.size(), 5u * 5 * 400 * 10);
    // Indexed by visit from 1 to 10, with element 0 unused. The expected shares are 0.2 at visit 2
    // and 0.36 at visit 3, and the tolerance of 0.02 is four times the largest standard error a
    // share of 10,000 patients can have, 0.005.
    int missing[11] = {};
    bool gone = false;
    for (const auto& f : rows) {
      const int v = std::stoi(f[3]);
      const bool dropped = f[4] == ".";
      // Visit 1 marks a new patient, so the state of the previous one is cleared. This needs a
      // patient's visits to be on consecutive rows.
      if (v == 1) {
        EXPECT_FALSE(dropped);
        gone = false;
      }
      if (gone) {
        EXPECT_TRUE(dropped) << "a patient came back at visit " << v;
      }
      // Once a value is missing, the following rows of this patient must be missing too.
      gone = dropped;
      missing[v] += dropped;
    }
    // 10,000 patients; at visit v a share 1 - 0.8^(v - 1) has left.
    for (int v = 2; v <= 10; ++v) EXPECT_NEAR(missing[v] / 10000.0, 1.0 - std::pow(0.8, v - 1), 0.02) << "visit " << v;
  }
}

TEST(Studies, ShardsPutTogetherAreTheWholeRun) {
  // Each split covers replicates 1 to 10 in order, from a single shard to four. The last one asks
  // for 8-20 although the study has 10 replicates: a range may reach past the end, and adds
  // nothing there.
  const std::vector<std::vector<std::string>> splits = {
      {"1-10"}, {"1-1", "2-10"}, {"1-3", "4-10"}, {"1-4", "5-5", "6-9", "10-10"}, {"1-7", "8-20"}};
  struct Order {
    Words words;
    // How many header lines a file of this order has, which are cut from every shard after the
    // first.
    size_t headers;
  };
  const std::vector<Order> runs = {
      {{"modelo-general", "txtNumCasos=30", "chkAbandonoDefinitivo=1"}, 2},
      {{"simulacion", "txtNumCasos=20"}, 2},
      {{"modelo-general", "txtNumCasos=30", "chkAbandonoDefinitivo=1", "optMecanismo(2)=1", "txtEfectoAbandono=1,2",
        "txtAbandonoGrupo(2)=30", "txtAbandonoVisita(2)=0"},
       2},
      {{"simulacion", "txtNumCasos=20", "chkAbandonoDefinitivo=1", "optMecanismo(3)=1", "txtEfectoAbandono=-1",
        "txtAbandonoGrupo(1)=0"},
       2},
      {{"modelo-general", "chkModelMixte=0", "txtNumCasos=30"}, 2},
      {{"carga-viral", "txtNumCasos=30"}, 1},
      {{"modelo-general", "txtNumCasos=30", "--formato", "csv"}, 1},
  };
  for (const Order& o : runs) {
    // The seed and the independent patients are what --replicas requires, as the next test checks.
    // They are part of the whole run too, so that both make the same draws.
    const Words run = o.words + Words{"--semilla", "21", "chkEfectosIndependientes=1", "txtNumReplicas=10"};
    const std::string whole = runFile(run);
    for (const auto& split : splits) {
      std::string joined;
      for (const std::string& range : split) {
        const std::string shard = runFile(run + Words{"--replicas", range});
        // Each shard has the usual header lines.
        size_t at = 0;
        // Moves past one line end per header line, leaving at on the first byte of data.
        for (size_t h = 0; h < o.headers; ++h) at = shard.find("\r\n", at) + 2;
        EXPECT_EQ(shard.substr(0, at), whole.substr(0, at));
        // The first shard goes in complete and later ones without their headers, as someone
        // joining the files would do.
        joined += joined.empty() ? shard : shard.substr(at);
      }
      EXPECT_EQ(joined, whole) << o.words[0] << " " << split.size() << " shards";
    }
  }
}

TEST(Studies, ReplicasIsAUsageErrorWithoutASeedAndIndependentPatients) {
  // The first case lacks both requirements, the second the independent patients and the third the
  // seed. In the last, chkEfectosIndependientes=2 does not count as ticked.
  const std::vector<Words> cases = {
      {"modelo-general", "--replicas", "1-2"},
      {"modelo-general", "--replicas", "1-2", "--semilla", "1"},
      {"modelo-general", "--replicas", "1-2", "chkEfectosIndependientes=1"},
      {"carga-viral", "--replicas", "1-2", "--semilla", "1", "chkEfectosIndependientes=2"},
  };
  for (const Words& words : cases) {
    TempDir dir;
    auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 2) << words.size();
    EXPECT_NE(r.err.find("--semilla y chkEfectosIndependientes=1"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Simulacion.txt"));
  }
  // Ranges that are refused: starting below 1, reversed, without one of the ends, not numeric,
  // past 2147483647, the largest 32-bit int, and a single number without a dash.
  for (const std::string range : {"0-3", "3-2", "1-", "-4", "a-b", "1-2147483648", "2"}) {
    TempDir dir;
    auto r =
        runLote({"modelo-general", "--semilla", "1", "chkEfectosIndependientes=1", "--replicas", range}, dir.path());
    EXPECT_EQ(r.status, 2) << range;
    EXPECT_NE(r.err.find("--replicas necesita un intervalo"), std::string::npos) << range;
  }
  // An unknown format, and the two options given to scripts, which takes neither.
  for (const Words& words : {Words{"modelo-general", "--formato", "xls"}, Words{"scripts", "--formato", "csv"},
                             Words{"scripts", "--replicas", "1-2", "--semilla", "1"}}) {
    TempDir dir;
    EXPECT_EQ(runLote(words, dir.path()).status, 2) << words[2];
  }
}

// A small RFC 4180 reader: no field of these files is quoted.
std::vector<std::vector<std::string>> readCsv(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : crlfLines(bytes))
    if (!line.empty()) rows.push_back(fields(line, ','));
  return rows;
}

TEST(Studies, TheCsvFileHoldsTheTextFilesValues) {
  for (const Words& mode : {Words{}, Words{"chkEfectosIndependientes=1"}}) {
    // Equal seeds make the text and CSV runs draw the same values, so the files can be compared
    // row by row.
    const Words run =
        Words{"modelo-general",   "--semilla",      "5", "--decimal", ",", "txtNumGrupos=3", "txtNumCasos=40",
              "txtVisita(1)=1,5", "txtNumVisitas=4"} +
        mode;
    const auto text = dataLines(runFile(run), 2);
    const auto csv = readCsv(runFile(run + Words{"--formato", "csv"}));
    // The CSV has one header line, which is why row i of the text is matched with row i + 1 below.
    ASSERT_EQ(csv.size(), text.size() + 1);
    EXPECT_EQ(csv[0],
              (std::vector<std::string>{"replica", "paciente", "individuo", "grupo", "visita", "tiempo", "valor"}));
    // The times of visits 1 to 4 as the CSV must write them. The second was typed as 1,5 and
    // appears with a point.
    const std::string times[] = {"0", "1.5", "3", "6"};
    int patient = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto& t = text[i];
      const auto& c = csv[i + 1];
      ASSERT_EQ(c.size(), 7u) << i;
      // Rebuilds the running patient number: it goes up at each visit 1 and restarts with patient
      // 1 of group 1, the start of a replicate. With 3 groups of 40 it runs from 1 to 120, while
      // individuo repeats within the groups.
      if (t[3] == "1") patient = t[1] == "1" && t[2] == "1" ? 1 : patient + 1;
      EXPECT_EQ(c[0], t[0]);
      EXPECT_EQ(c[1], std::to_string(patient));
      EXPECT_EQ(c[2], t[1]);
      EXPECT_EQ(c[3], t[2]);
      EXPECT_EQ(c[4], t[3]);
      EXPECT_EQ(c[5], times[std::stoi(t[3]) - 1]);
      // A missing value is a point in the text file and an empty field in the CSV; other values
      // differ in the decimal separator alone.
      std::string value = t[4] == "." ? "" : t[4];
      for (char& ch : value)
        if (ch == ',') ch = '.';
      EXPECT_EQ(c[6], value) << i;
    }
  }
  const Words viral = {"carga-viral", "--semilla", "5", "--decimal", ",", "txtNumReplicas=3"};
  const auto text = dataLines(runFile(viral), 1);
  const auto csv = readCsv(runFile(viral + Words{"--formato", "csv"}));
  ASSERT_EQ(csv.size(), text.size() + 1);
  EXPECT_EQ(csv[0], (std::vector<std::string>{"replica", "paciente", "grupo", "tiempo", "log_cv"}));
  for (size_t i = 0; i < text.size(); ++i) {
    std::string value = text[i][4];
    for (char& ch : value)
      if (ch == ',') ch = '.';
    // The viral load's case number and time go into the CSV as they stand in the text; just the
    // value changes its separator.
    EXPECT_EQ(csv[i + 1], (std::vector<std::string>{text[i][0], text[i][1], text[i][2], text[i][3], value})) << i;
  }
}

}  // namespace
}  // namespace simensayo
