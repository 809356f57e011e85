// The power run in process, with its fits on several threads: the results
// are those of fitting the run's own values, in order (and of its data file
// to the file's precision), and a results file that fills up keeps whole
// rows and fails the run.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "analysis/analyses.h"
#include "analysis/distributions.h"
#include "analysis/power_summary.h"
#include "analysis/replicate_collector.h"
#include "common/window_state.h"
#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "numerics/random_source.h"
#include "power/power_run.h"
#include "power/study_analysis.h"
#include "support/fakes.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::FakeOutputs;
using testing::FakeScreen;
using testing::TempDir;

class RecordingProgress final : public RunProgress {
 public:
  void advanced(ProgressUnit unit, int64_t done, int64_t expected) override {
    EXPECT_EQ(unit, ProgressUnit::Replicates);
    calls.push_back(static_cast<long>(done));
    lastExpected = static_cast<long>(expected);
  }
  std::vector<long> calls;
  long lastExpected = 0;
};

ParametrosModelGeneral study(const std::string& dataFile, int replicates) {
  WindowState w(form2Table());
  w.setText(u"txtNumReplicas", fromUtf8(std::to_string(replicates)));
  w.setText(u"txtNumGrupos", u"2");
  w.setText(u"txtNumCasos", u"30");
  w.setText(u"txtNumVisitas", u"6");
  w.setText(u"txtEffectSize(1)", u"0,4");
  w.setText(u"txtBaseDatos", fromUtf8(dataFile));
  return bindGeneralModel(w);
}

struct SeededRun {
  SequenceClock clock{17 * 0x9E3779B97F4A7C15ULL};
  UniformSource random{clock, UniformSource::mix(17)};
  JacobiGeneratorFactory generators{UniformSource::mix(17 ^ 0xC0FFEE)};
  FakeScreen screen;
  FakeOutputs outputs;
  RunEnvironment env(FileSystem& files) {
    return {screen, outputs, random, generators, files, RegionalSettings::withDecimal(u',')};
  }
};

TEST(PowerRunThreads, ResultsAreTheFitsOfTheRunsOwnValuesInOrder) {
  TempDir dir;
  const ParametrosModelGeneral p = study((dir / "d.txt").string(), 60);
  SeededRun seeded;
  RunEnvironment env = seeded.env(localFileSystem());
  RecordingProgress progress;
  env.progress = &progress;
  PowerRunOptions options;
  options.resultsPath = fromUtf8((dir / "r.csv").string());
  options.fittingThreads = 4;
  PowerRunOutcome outcome;
  ASSERT_TRUE(simulatePower(p, options, env, outcome))
      << (seeded.screen.messages.empty() ? "" : toUtf8(seeded.screen.messages[0]));

  // The same run again, its lines watched: the fits of its own values.
  const std::vector<double> times{0, 1, 3, 6, 9, 12};
  std::string expected = powerResultsHeaderLine();
  std::vector<PowerResultRow> rows;
  // The model's slope difference, 0.4 per unit of time as a 32-bit slope.
  const double truth[] = {static_cast<double>(0.4f)};
  ReplicateCollector collector(times, [&](int r, ReplicateData&& d) {
    for (const PowerResultRow& row : powerResultRows(
             r, analyseReplicate(d, 2, AnalysisModel::RandomSlopes, DfRule::Classical), AnalysisChoice{}, truth)) {
      expected += powerResultLine(row);
      rows.push_back(row);
    }
  });
  SeededRun again;
  testing::MemoryFileSystem none;
  RunEnvironment env2 = again.env(none);
  RunOutputs watched;
  watched.dataFile = false;
  watched.observers.push_back(&collector);
  ASSERT_TRUE(simulateGeneralModel(readGeneralModelInputs(p, env2.regional), env2, watched));
  EXPECT_EQ(testing::readFile(dir / "r.csv"), expected);
  // The summary, summed as the rows came, is theirs.
  ASSERT_TRUE(outcome.summary);
  EXPECT_EQ(formatPowerSummary(outcome.summary->summary()), formatPowerSummary(summarizePower(rows, 0.05, truth)));
  EXPECT_EQ(outcome.replicatesFitted, 60);
  EXPECT_EQ(outcome.replicatesExpected, 60);
  std::vector<long> counted(60);
  for (long i = 0; i < 60; ++i) counted[i] = i + 1;
  EXPECT_EQ(progress.calls, counted);
  EXPECT_EQ(progress.lastExpected, 60);

  // The data file is a rendering of the same values: refitted, it gives the
  // same estimates to the precision of its seven digits.
  std::ifstream in(dir / "d.txt", std::ios::binary);
  size_t i = 0;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    for (const PowerResultRow& row :
         powerResultRows(r, analyseReplicate(d, 2, AnalysisModel::RandomSlopes, DfRule::Classical), AnalysisChoice{})) {
      ASSERT_LT(i, rows.size());
      EXPECT_EQ(row.replicate, rows[i].replicate);
      EXPECT_NEAR(row.estimate, rows[i].estimate, 1e-4 * rows[i].standardError);
      EXPECT_NEAR(row.standardError, rows[i].standardError, 1e-4 * rows[i].standardError);
      ++i;
    }
  });
  EXPECT_EQ(i, rows.size());
}

// Every model under every df rule: the rows are, to the last digit, those of
// the analysis library on the run's own replicates, with the truth of that
// analysis (3 groups, 5 visits, monotone dropout, so that the MMRM has
// incomplete patients and the rules their work).
TEST(PowerRunThreads, EveryAnalysisFitsTheRunsOwnValues) {
  WindowState w(form2Table());
  for (auto [name, text] : {std::pair{u"txtNumReplicas", u"6"},
                            {u"txtNumGrupos", u"3"},
                            {u"txtNumCasos", u"12"},
                            {u"txtNumVisitas", u"5"},
                            {u"txtEffectSize(1)", u"0,4"},
                            {u"txtEffectSize(2)", u"0"},
                            {u"txtAbanonosGenerales", u"15"},
                            {u"txtSdv(0)", u"1"}})
    w.setText(name, text);
  w.setState(u"chkAbandonoDefinitivo", 1);
  const ParametrosModelGeneral p = bindGeneralModel(w);
  const std::vector<double> times{0, 1, 3, 6, 9};
  for (const AnalysisModelEntry& model : analysisModels())
    for (const DfRuleEntry& rule : dfRules()) {
      const AnalysisChoice choice{model.model, rule.rule};
      SCOPED_TRACE(std::string(model.word) + " " + rule.word);
      SeededRun seeded;
      testing::MemoryFileSystem files;
      RunEnvironment env = seeded.env(files);
      PowerRunOptions options;
      options.resultsPath = u"r.csv";
      options.writeDataFile = false;
      options.fittingThreads = 3;
      options.analysis = choice;
      PowerRunOutcome outcome;
      ASSERT_TRUE(simulatePower(p, options, env, outcome));

      SeededRun again;
      testing::MemoryFileSystem none;
      RunEnvironment env2 = again.env(none);
      const GeneralModelInputs in = readGeneralModelInputs(p, env2.regional);
      const std::vector<double> truth = trueDifferences(in, choice.model, 3);
      std::string expected = powerResultsHeaderLine();
      long boundaryOrFailed = 0;
      ReplicateCollector collector(times, [&](int r, ReplicateData&& d) {
        const AnalysisFit fit = analyseReplicate(d, 3, choice);
        boundaryOrFailed += fit.status != FitStatus::Converged;
        for (const PowerResultRow& row : powerResultRows(r, fit, choice, truth, primaryVisit(in, choice.model)))
          expected += powerResultLine(row);
      });
      RunOutputs watched;
      watched.dataFile = false;
      watched.observers.push_back(&collector);
      ASSERT_TRUE(simulateGeneralModel(in, env2, watched));
      EXPECT_EQ(files.files[u"r.csv"], expected);
      std::istringstream written(files.files[u"r.csv"]);
      const std::vector<PowerResultRow> rows = readPowerResults(written);
      EXPECT_EQ(rows.size(), 12u);
      EXPECT_LT(boundaryOrFailed, 6);  // the comparison is of fits, mostly
      for (const PowerResultRow& row : rows) EXPECT_TRUE(row.analysis == choice);
    }
}

// However few replicates may be in flight (down to the one being filled,
// fitted as soon as it is whole), the rows and the estimates kept for a
// window are the same; the estimates are the converged fits' of the file.
TEST(PowerRunThreads, TheReplicatesInFlightChangeNoRow) {
  std::vector<std::string> files;
  std::vector<std::map<int, std::vector<double>>> estimates;
  for (size_t bytes : {size_t{768} << 20, size_t{1}, size_t{150} << 10}) {
    SCOPED_TRACE(bytes);
    SeededRun seeded;
    testing::MemoryFileSystem memory;
    RunEnvironment env = seeded.env(memory);
    PowerRunOptions options;
    options.resultsPath = u"r.csv";
    options.writeDataFile = false;
    options.fittingThreads = 4;
    options.replicateBytes = bytes;
    options.keepEstimates = true;
    PowerRunOutcome outcome;
    ASSERT_TRUE(simulatePower(study("d.txt", 30), options, env, outcome));
    files.push_back(memory.files[u"r.csv"]);
    estimates.push_back(outcome.estimates);
  }
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(estimates[1], estimates[0]);
  EXPECT_EQ(estimates[2], estimates[0]);
  std::istringstream in(files[0]);
  std::vector<double> converged;
  for (const PowerResultRow& r : readPowerResults(in))
    if (r.status != FitStatus::NotConverged) converged.push_back(r.estimate);
  EXPECT_EQ(estimates[0].at(2), converged);
}

TEST(PowerRunThreads, AResultsFileThatFillsUpKeepsWholeRowsAndFailsTheRun) {
  SeededRun seeded;
  testing::MemoryFileSystem files;
  files.failAfterBytes = 1000;
  RunEnvironment env = seeded.env(files);
  PowerRunOptions options;
  options.resultsPath = u"r.csv";
  options.writeDataFile = false;
  options.fittingThreads = 3;
  PowerRunOutcome outcome;
  EXPECT_FALSE(simulatePower(study("d.txt", 40), options, env, outcome));
  ASSERT_EQ(seeded.screen.messages.size(), 1u);
  EXPECT_NE(toUtf8(seeded.screen.messages[0]).find("Disco lleno"), std::string::npos);
  EXPECT_EQ(seeded.screen.failedControls, std::vector<Text>{Text()});  // no field to mend
  EXPECT_EQ(files.files.count(u"d.txt"), 0u);                          // no data file
  const std::string results = files.files[u"r.csv"];
  EXPECT_LE(results.size(), 1000u);
  EXPECT_TRUE(results.ends_with("\r\n"));
  EXPECT_TRUE(results.starts_with(powerResultsHeaderLine() + "1,2,"));
}

// A data file that refuses every write (a full disk), recording how many
// bytes its first write held: the lines the run had made before.
class FullDataFile final : public FileSystem {
 public:
  explicit FullDataFile(FileSystem& others) : others_(others) {}
  std::unique_ptr<OutputSink> openForOutput(TextView path) override {
    if (path != u"d.txt") return others_.openForOutput(path);
    return std::make_unique<Sink>(*this);
  }
  size_t firstWrite = 0;

 private:
  struct Sink final : OutputSink {
    explicit Sink(FullDataFile& f) : files(f) {}
    void write(const char*, size_t size) override {
      if (files.firstWrite == 0) files.firstWrite = size;
      fail(ErrorKind::DiskFull, u"'d.txt'");
    }
    uint64_t written() const override { return 0; }
    void truncate(uint64_t) noexcept override {}
    void close() override {}
    FullDataFile& files;
  };
  FileSystem& others_;
};

// When the data file fails, the lines the run made still reach the study:
// those of the block the failing write was to take too, so that it fits
// replicates past what the file's buffer held.
TEST(PowerRunThreads, ADataFileThatFailsLeavesTheStudyEveryReplicateMade) {
  SeededRun roomySeeded;
  testing::MemoryFileSystem roomyFiles;
  RunEnvironment roomyEnv = roomySeeded.env(roomyFiles);
  PowerRunOptions options;
  options.resultsPath = u"r.csv";
  PowerRunOutcome roomy;
  ASSERT_TRUE(simulatePower(study("d.txt", 800), options, roomyEnv, roomy));
  const std::string all = roomyFiles.files[u"d.txt"];

  SeededRun seeded;
  testing::MemoryFileSystem memory;
  FullDataFile files(memory);
  RunEnvironment env = seeded.env(files);
  PowerRunOutcome outcome;
  EXPECT_FALSE(simulatePower(study("d.txt", 800), options, env, outcome));
  ASSERT_EQ(seeded.screen.messages.size(), 1u);
  EXPECT_NE(toUtf8(seeded.screen.messages[0]).find("Disco lleno"), std::string::npos);
  ASSERT_GT(files.firstWrite, 0u);
  const long fitted = outcome.replicatesFitted;
  ASSERT_GT(fitted, 0);
  EXPECT_TRUE(roomyFiles.files[u"r.csv"].starts_with(memory.files[u"r.csv"]));
  // The data file's text through the last replicate fitted goes past what
  // the failing write held.
  const size_t through = all.find("\r\n" + std::to_string(fitted + 1) + " ");
  ASSERT_NE(through, std::string::npos);
  EXPECT_GT(through + 2, files.firstWrite) << fitted << " replicates fitted";
}

// The design goes beside the results file, written with the run's files;
// one that cannot be written fails the run as its files do.
TEST(PowerRunThreads, TheDesignGoesBesideTheResultsFile) {
  for (int64_t room : {int64_t{-1}, int64_t{10}}) {
    SCOPED_TRACE(room);
    SeededRun seeded;
    testing::MemoryFileSystem files;
    files.failAfterBytes = room;
    RunEnvironment env = seeded.env(files);
    PowerRunOptions options;
    options.resultsPath = u"res/r.csv";
    options.writeDataFile = false;
    options.designBeside = [] { return std::string("SimEnsayo diseño\r\n"); };
    PowerRunOutcome outcome;
    const bool ok = simulatePower(study("d.txt", 3), options, env, outcome);
    EXPECT_EQ(ok, room < 0);
    if (ok) {
      EXPECT_EQ(files.files[u"res/r.csv.diseno"], "SimEnsayo diseño\r\n");
      EXPECT_TRUE(files.files[u"res/r.csv"].starts_with(powerResultsHeaderLine()));
    } else {
      ASSERT_EQ(seeded.screen.messages.size(), 1u);
      EXPECT_NE(toUtf8(seeded.screen.messages[0]).find("Disco lleno"), std::string::npos);
    }
  }
}

// A file the study cannot open names the field of its name.
TEST(PowerRunThreads, AFileThatCannotBeOpenedNamesItsField) {
  TempDir dir;
  const std::string missing = (dir / "no" / "such").string();
  struct Case {
    std::string data, results;
    const char16_t* control;
  } cases[] = {
      {(dir / "d.txt").string(), missing + "/r.csv", u"txtResultados"},
      {missing + "/d.txt", (dir / "r.csv").string(), u"txtBaseDatos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.control));
    SeededRun seeded;
    RunEnvironment env = seeded.env(localFileSystem());
    PowerRunOptions options;
    options.resultsPath = fromUtf8(c.results);
    options.fittingThreads = 2;
    PowerRunOutcome outcome;
    EXPECT_FALSE(simulatePower(study(c.data, 4), options, env, outcome));
    ASSERT_EQ(seeded.screen.messages.size(), 1u);
    EXPECT_NE(toUtf8(seeded.screen.messages[0]).find("No se ha encontrado la ruta"), std::string::npos);
    EXPECT_EQ(seeded.screen.failedControls, std::vector<Text>{Text(c.control)});
  }
}

// A range of the replicates of their own, from the data file's text form
// and from its CSV form: the progress and the outcome count the range's
// replicates, and both forms give the same rows, those of the same
// replicates of the whole study.
TEST(PowerRunThreads, ARangeOfReplicatesInEitherFormCountsAndFitsTheRange) {
  auto rows = [](bool csv, ReplicateRange range, RecordingProgress& progress, PowerRunOutcome& outcome) {
    SeededRun seeded;
    testing::MemoryFileSystem files;
    ReplicateStreams streams(17, seeded.random, seeded.clock, range);
    RunEnvironment env = seeded.env(files);
    env.replicates = &streams;
    ParametrosModelGeneral p = study("d.txt", 8);
    p.bEfectosIndependientes = 1;
    p.formato = csv ? DataFormat::Csv : DataFormat::Text;
    env.progress = &progress;
    PowerRunOptions options;
    options.resultsPath = u"r.csv";
    options.fittingThreads = 3;
    EXPECT_TRUE(simulatePower(p, options, env, outcome))
        << (seeded.screen.messages.empty() ? "" : toUtf8(seeded.screen.messages[0]));
    EXPECT_TRUE(files.files[u"d.txt"].starts_with(csv ? "replica," : "SIMULACION"));
    return files.files[u"r.csv"];
  };
  RecordingProgress wholeProgress;
  PowerRunOutcome whole;
  const std::vector<std::string> all = testing::crlfLines(rows(false, {}, wholeProgress, whole));
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(whole.replicatesExpected, 8);

  for (bool csv : {false, true}) {
    SCOPED_TRACE(csv ? "csv" : "text");
    RecordingProgress progress;
    PowerRunOutcome outcome;
    const std::string part = rows(csv, {3, 5}, progress, outcome);
    EXPECT_EQ(part, powerResultsHeaderLine() + all[3] + "\r\n" + all[4] + "\r\n" + all[5] + "\r\n");
    EXPECT_EQ(progress.calls, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(progress.lastExpected, 3);
    EXPECT_EQ(outcome.replicatesFitted, 3);
    EXPECT_EQ(outcome.replicatesExpected, 3);
  }
  // A range past the run's replicates: the run writes those it has.
  RecordingProgress progress;
  PowerRunOutcome outcome;
  rows(true, {7, 20}, progress, outcome);
  EXPECT_EQ(outcome.replicatesExpected, 2);
  EXPECT_EQ(progress.calls, (std::vector<long>{1, 2}));
}

// A pure shift of the general mean changes no fit: the fits take the
// model's 32-bit values, whose precision at a mean of a million (1/16) is
// far finer than the error; the file's seven digits (a whole unit there)
// were not.
TEST(PowerRunThreads, AShiftOfTheMeanLeavesTheFits) {
  auto fits = [](const char16_t* mu) {
    WindowState w(form2Table());
    for (auto [name, text] :
         std::initializer_list<std::pair<const char16_t*, const char16_t*>>{{u"txtNumReplicas", u"100"},
                                                                            {u"txtNumGrupos", u"2"},
                                                                            {u"txtNumCasos", u"30"},
                                                                            {u"txtNumVisitas", u"6"},
                                                                            {u"txtSdvError", u"0,5"},
                                                                            {u"txtSdv(0)", u"1"},
                                                                            {u"txtSdv(2)", u"0,1"},
                                                                            {u"txtEffectSize(1)", u"0,1"},
                                                                            {u"txtAbanonosGenerales", u"0"},
                                                                            {u"Mu", mu}})
      w.setText(name, text);
    forceIndependentPatients(w);
    SeededRun seeded;
    testing::MemoryFileSystem files;
    RunEnvironment env = seeded.env(files);
    PowerRunOptions options;
    options.resultsPath = u"r.csv";
    options.writeDataFile = false;
    options.fittingThreads = 2;
    PowerRunOutcome outcome;
    EXPECT_TRUE(simulatePower(bindGeneralModel(w), options, env, outcome));
    std::istringstream results(files.files[u"r.csv"]);
    return readPowerResults(results);
  };
  const std::vector<PowerResultRow> near = fits(u"8,34"), far = fits(u"1000000");
  ASSERT_EQ(near.size(), 100u);
  ASSERT_EQ(far.size(), near.size());
  double apart = 0;
  for (size_t i = 0; i < near.size(); ++i)
    apart += std::fabs(far[i].estimate - near[i].estimate) / near[i].standardError;
  EXPECT_LT(apart / near.size(), 0.1);
}

// The whole study through the program's own simulation, with patients of
// their own, in a balanced complete design: each group's slope estimate has
// variance (sd_b1^2 + sd_e^2 / Sxx) / n, so the power of the t test of the
// slope difference has a closed form; with no difference the test rejects
// at the level; and the 95 % intervals cover as often as they say. Shared
// patients would fail all three. Thirty patients a group: with eight, the
// slope test's within-patient degrees of freedom make it reject a true null
// in about 6.5 % of the replicates at the 5 % level.
TEST(PowerRunThreads, TheSimulatedPowerOfABalancedDesignIsTheClosedForm) {
  struct Case {
    const char16_t* effect;  // group 2's slope minus group 1's, visit V1 at time 1
    double difference;
    uint64_t seed;
  };
  const Case cases[] = {{u"0,3", 0.3, 41}, {u"0", 0.0, 43}};
  const int n = 30, replicates = 2000;
  const std::vector<double> times = {0, 1, 2, 3, 4};
  const double sdSlope = 0.4, sdError = 1.0, level = 0.05;
  double mean = 0, sxx = 0;
  for (double t : times) mean += t / times.size();
  for (double t : times) sxx += (t - mean) * (t - mean);
  const double se = std::sqrt(2.0 * (sdSlope * sdSlope + sdError * sdError / sxx) / n);
  const double df = 2.0 * n * times.size() - 2 * n - 2;  // N - m - G
  double lo = 0, hi = 100;                               // the two-sided t quantile at the level
  for (int i = 0; i < 200; ++i) (studentTwoSidedP(0.5 * (lo + hi), df) > level ? lo : hi) = 0.5 * (lo + hi);
  const double c = 0.5 * (lo + hi);
  // P(T > x) for Student's t at the fit's degrees of freedom.
  auto upperTail = [&](double x) {
    const double half = 0.5 * studentTwoSidedP(std::abs(x), df);
    return x >= 0 ? half : 1 - half;
  };

  for (const Case& k : cases) {
    SCOPED_TRACE(k.difference);
    WindowState w(form2Table());
    for (auto [name, text] :
         std::initializer_list<std::pair<const char16_t*, const char16_t*>>{{u"txtNumReplicas", u"2000"},
                                                                            {u"txtNumGrupos", u"2"},
                                                                            {u"txtNumCasos", u"30"},
                                                                            {u"txtNumVisitas", u"5"},
                                                                            {u"txtVisita(1)", u"1"},
                                                                            {u"txtVisita(2)", u"2"},
                                                                            {u"txtVisita(3)", u"3"},
                                                                            {u"txtVisita(4)", u"4"},
                                                                            {u"txtAbanonosGenerales", u"0"},
                                                                            {u"Mu", u"10"},
                                                                            {u"txtSdv(0)", u"1"},
                                                                            {u"txtSdv(2)", u"0,4"},
                                                                            {u"txtCov(2)", u"0"},
                                                                            {u"txtSdvError", u"1"},
                                                                            {u"txtEffectSize(0)", u"0"},
                                                                            {u"txtEffectSize(1)", k.effect}})
      w.setText(name, text);
    forceIndependentPatients(w);
    SequenceClock clock{k.seed * 0x9E3779B97F4A7C15ULL};
    UniformSource random{clock, UniformSource::mix(k.seed)};
    JacobiGeneratorFactory generators{UniformSource::mix(k.seed ^ 0xC0FFEE)};
    FakeScreen screen;
    FakeOutputs outputs;
    testing::MemoryFileSystem files;
    RunEnvironment env{screen, outputs, random, generators, files, RegionalSettings::withDecimal(u',')};
    PowerRunOptions options;
    options.resultsPath = u"r.csv";
    options.writeDataFile = false;
    PowerRunOutcome outcome;
    ASSERT_TRUE(simulatePower(bindGeneralModel(w), options, env, outcome))
        << (screen.messages.empty() ? "" : toUtf8(screen.messages[0]));
    ASSERT_EQ(outcome.replicatesFitted, replicates);

    const PowerSummary summary = outcome.summary->summary();
    ASSERT_EQ(summary.comparisons.size(), 1u);
    const ComparisonSummary& s = summary.comparisons[0];
    EXPECT_EQ(s.trueDifference, static_cast<double>(static_cast<float>(k.difference)));
    EXPECT_EQ(s.notConverged, 0);
    ASSERT_EQ(s.tested, replicates);
    const double ncp = k.difference / se;
    // The t statistic shifted by the difference over its standard error.
    const double expected = upperTail(c - ncp) + 1 - upperTail(-c - ncp);
    if (k.difference == 0) {
      EXPECT_NEAR(expected, level, 1e-9);
    }
    EXPECT_NEAR(s.power, expected, 3 * std::sqrt(expected * (1 - expected) / replicates)) << "closed form " << expected;
    EXPECT_NEAR(s.coverage, 0.95, 3 * std::sqrt(0.95 * 0.05 / replicates));
    EXPECT_NEAR(s.sdEstimates, se, 3 * se / std::sqrt(2.0 * replicates));
  }
}

}  // namespace
}  // namespace simensayo
