// The power run in process, with its fits on several threads: the results
// are those of fitting the run's own data file, in order, and a results
// file that fills up keeps whole rows and fails the run.

#include "power/power_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/data_file_reader.h"
#include "analysis/mixed_model_fit.h"
#include "common/window_state.h"
#include "effects/generador_normals.h"
#include "effects/replicate_streams.h"
#include "general_model/general_model_binding.h"
#include "numerics/random_source.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::FakeOutputs;
using testing::FakeScreen;
using testing::TempDir;

class RecordingProgress final : public PowerProgress {
 public:
  void fitted(long fitted, long expected) override {
    calls.push_back(fitted);
    lastExpected = expected;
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

TEST(PowerRunThreads, ResultsAreTheFitsOfTheDataFileInOrder) {
  TempDir dir;
  SeededRun seeded;
  RunEnvironment env = seeded.env(localFileSystem());
  RecordingProgress progress;
  PowerRunOptions options;
  options.resultsPath = fromUtf8((dir / "r.csv").string());
  options.progress = &progress;
  options.fittingThreads = 4;
  PowerRunOutcome outcome;
  ASSERT_TRUE(mEstimarPotencia(study((dir / "d.txt").string(), 60), options, env, outcome))
      << (seeded.screen.messages.empty() ? "" : toUtf8(seeded.screen.messages[0]));

  std::ifstream in(dir / "d.txt", std::ios::binary);
  std::string expected = powerResultsHeaderLine();
  std::vector<PowerResultRow> rows;
  readGeneralModelData(in, std::vector<double>{0, 1, 3, 6, 9, 12}, [&](int r, ReplicateData&& d) {
    for (const PowerResultRow& row : powerResultRows(r, fitSlopesModel(d, 2))) {
      expected += powerResultLine(row);
      rows.push_back(row);
    }
  });
  EXPECT_EQ(testing::readFile(dir / "r.csv"), expected);
  ASSERT_EQ(outcome.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(powerResultLine(outcome.rows[i]), powerResultLine(rows[i]));
  EXPECT_EQ(outcome.replicatesFitted, 60);
  EXPECT_EQ(outcome.replicatesExpected, 60);
  std::vector<long> counted(60);
  for (long i = 0; i < 60; ++i) counted[i] = i + 1;
  EXPECT_EQ(progress.calls, counted);
  EXPECT_EQ(progress.lastExpected, 60);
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
  EXPECT_FALSE(mEstimarPotencia(study("d.txt", 40), options, env, outcome));
  ASSERT_EQ(seeded.screen.messages.size(), 1u);
  EXPECT_NE(toUtf8(seeded.screen.messages[0]).find("Disco lleno"), std::string::npos);
  EXPECT_EQ(files.files.count(u"d.txt"), 0u);  // no data file
  const std::string results = files.files[u"r.csv"];
  EXPECT_LE(results.size(), 1000u);
  EXPECT_TRUE(results.ends_with("\r\n"));
  EXPECT_TRUE(results.starts_with(powerResultsHeaderLine() + "1,2,"));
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
    p.bCsv = csv;
    PowerRunOptions options;
    options.resultsPath = u"r.csv";
    options.progress = &progress;
    options.fittingThreads = 3;
    EXPECT_TRUE(mEstimarPotencia(p, options, env, outcome))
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

}  // namespace
}  // namespace simensayo
