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
  EXPECT_EQ(seeded.screen.failedControls, std::vector<Text>{Text()});  // no field to mend
  EXPECT_EQ(files.files.count(u"d.txt"), 0u);  // no data file
  const std::string results = files.files[u"r.csv"];
  EXPECT_LE(results.size(), 1000u);
  EXPECT_TRUE(results.ends_with("\r\n"));
  EXPECT_TRUE(results.starts_with(powerResultsHeaderLine() + "1,2,"));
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
    EXPECT_FALSE(mEstimarPotencia(study(c.data, 4), options, env, outcome));
    ASSERT_EQ(seeded.screen.messages.size(), 1u);
    EXPECT_NE(toUtf8(seeded.screen.messages[0]).find("No se ha encontrado la ruta"), std::string::npos);
    EXPECT_EQ(seeded.screen.failedControls, std::vector<Text>{Text(c.control)});
  }
}

}  // namespace
}  // namespace simensayo
