// The "Scripts" command's failures as the batch command reports them, driven
// through simensayo-lote in a folder that already holds the four script
// files of an earlier run: the exit status, the message, and what each file
// holds afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;
using testing::writeFile;

constexpr char kOldFile[] = "copia anterior\r\n";
const char* const kNames[] = {"FuncioCondicio.vbs", "FuncioInicialitzacio.vbs", "FuncioIteracio.vbs",
                              "FuncioTempsSalt.vbs"};

struct Row {
  const char* name;
  std::vector<std::string> assignments;
  int status;
  // Per file, in the order written: 'O' the earlier copy, 'E' empty, 'N'
  // written anew, 'D' a folder that stands in the file's place.
  const char* files;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The command's own failures are catalogued in process (scripts/); here,
// what only the batch command and the machine show: the exit status and the
// bare message of a failure before the first file, while the first file is
// written and between the files, and the real file system's refusals.
const Row kRows[] = {
    {"FailureBeforeTheFiles", {"txtVisita(1)=0"}, 1, "OOOO"},
    {"FailureInTheFirstFile", {"txtNumVisitas="}, 1, "EOOO"},
    {"FailureBetweenTheFiles", {"txtNumVisitas=10"}, 1, "NNOO"},
    {"PathInAMissingFolder", {"txtPath=falta/"}, 1, "OOOO"},
    {"IterationFileCannotBeOpened", {}, 1, "NNDO"},
    {"Success", {}, 0, "NNNN"},
};

class ScriptsBatchFailure : public ::testing::TestWithParam<Row> {};

TEST_P(ScriptsBatchFailure, ExitStatusMessageAndScriptFiles) {
  const Row& row = GetParam();
  TempDir dir;
  for (int i = 0; i < 4; ++i) {
    if (row.files[i] == 'D') std::filesystem::create_directory(dir / kNames[i]);
    else writeFile(dir / kNames[i], kOldFile);
  }
  std::vector<std::string> args = {"scripts", "--decimal", ","};
  args.insert(args.end(), row.assignments.begin(), row.assignments.end());

  const testing::ProcessResult r = runLote(args, dir.path());

  EXPECT_EQ(r.status, row.status) << r.err;
  if (row.status == 0) {
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with("Se ha generado correctamente el proceso\n")) << r.out;
  } else {
    // No detail: the command's message alone.
    EXPECT_EQ(r.err, "Se ha producido un error\n");
    EXPECT_EQ(r.out, "");
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kNames[i]);
    if (row.files[i] == 'D') {
      EXPECT_TRUE(std::filesystem::is_directory(dir / kNames[i]));
      continue;
    }
    const std::string bytes = readFile(dir / kNames[i]);
    switch (row.files[i]) {
      case 'O':
        EXPECT_EQ(bytes, kOldFile);
        break;
      case 'E':
        EXPECT_EQ(bytes, "");
        break;
      case 'N':
        EXPECT_NE(bytes, kOldFile);
        EXPECT_TRUE(bytes.ends_with("\r\n"));
        break;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "falta"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ScriptsBatchFailure, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simensayo
