// The viral-load example's failures as the command reports them, driven
// through simensayo-lote in a folder that already holds a data file: the exit
// status, the message, and what the data file holds afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;
using testing::writeFile;

constexpr char kOldFile[] = "FICHERO ANTERIOR\r\n";
constexpr int kUntouched = -1;

struct Row {
  const char* name;
  std::vector<std::string> assignments;
  int status;
  const char* message;
  int dataLines;  // lines after the header, or kUntouched
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The run's own failures are catalogued in process (viral_load/); here, what
// only the command and the machine show: the exit status, stdout and stderr
// of a failure before the file and of one while it is written, and the real
// file system's refusals.
const Row kRows[] = {
    {"FailureBeforeTheFile", {"txtNumVariables=2"}, 1, "al menos 3 variables", kUntouched},
    {"FailureWhileWriting", {"txtFijaVisita=2E38"}, 1, "Desbordamiento", 2},
    {"SuccessPrintsNothing", {"txtNumCasos=1", "txtSdv(0)=abc"}, 0, "", 2 * 10},
    {"EmptyPath", {"txtBaseDatos="}, 1, "Nombre de archivo incorrecto", kUntouched},
    {"PathInAMissingFolder", {"txtBaseDatos=no/existe/cv.txt"}, 1, "No se ha encontrado la ruta de acceso", kUntouched},
    {"PathIsAFolder", {"txtBaseDatos=."}, 1, "es una carpeta", kUntouched},
    {"DiskFull", {"txtBaseDatos=/dev/full"}, 1, "Disco lleno", kUntouched},
};

class ViralLoadBatchFailure : public ::testing::TestWithParam<Row> {};

TEST_P(ViralLoadBatchFailure, ExitStatusMessageAndDataFile) {
  const Row& row = GetParam();
  TempDir dir;
  writeFile(dir / "Simulacion.txt", kOldFile);
  std::vector<std::string> args = {"carga-viral", "--semilla", "3", "--decimal", ","};
  args.insert(args.end(), row.assignments.begin(), row.assignments.end());

  const testing::ProcessResult r = runLote(args, dir.path());

  EXPECT_EQ(r.status, row.status) << r.err;
  if (row.status == 0) {
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }

  const std::string bytes = readFile(dir / "Simulacion.txt");
  if (row.dataLines == kUntouched) {
    EXPECT_EQ(bytes, kOldFile);
    return;
  }
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const std::vector<std::string> lines = crlfLines(bytes);
  ASSERT_EQ(lines.size(), 1u + row.dataLines);
  EXPECT_EQ(lines[0].rfind("REPLICA, INDIVIDUO, TRATAMIENTO(0,1)", 0), 0u);
  for (size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 4) << lines[i];
}

INSTANTIATE_TEST_SUITE_P(Rows, ViralLoadBatchFailure, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simensayo
