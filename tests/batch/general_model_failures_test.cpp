// The general-model run's failures as the command reports them, driven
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
constexpr int kUntouched = -1;  // the old file is still there, byte for byte

struct Row {
  const char* name;
  std::vector<std::string> assignments;
  int status;           // 0 success, 1 a failed run
  const char* message;  // on stderr for a failure, stdout for a success; "" none
  int dataLines;        // lines after the two header lines, or kUntouched
  const char* order = "modelo-general";
  const char* lastLineStart = "";  // replicate, patient, group and visit of the last line
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// One replicate of one patient in one group, one visit: a line per loop pass.
const std::vector<std::string> kOneLine = {"txtNumReplicas=1", "txtNumCasos=1", "txtNumGrupos=1", "txtNumVisitas=1"};

// The run's own failures are catalogued in process (general_model/); here,
// what only the command and the machine show: the exit status, stdout and
// stderr of a failure before the file and of one while it is written, the
// success message of the simulator-interface order, and the real file
// system's refusals.
const Row kRows[] = {
    {"FailureBeforeTheFile", {"txtNumGrupos=6"}, 1, "como máximo 5 tratamientos", kUntouched},
    // Certain from the texts before the first patient's lines are whole.
    {"ElevenVisits", {"txtNumVisitas=11"}, 1, "como máximo 10 visitas", kUntouched},
    {"UnreadableErrorSd", {"txtSdvError=1E400"}, 1, "Desbordamiento", kUntouched},
    // At a given line: a patient beyond the effects (group 1's third of two).
    {"FailureWhileWriting",
     {"chkNumPac=0", "txtNumCasos=2", "txtNumPacGrupo(0)=3"},
     1,
     "no tiene efectos aleatorios",
     6,
     "modelo-general",
     "1 2 1 3 "},
    {"SuccessPrintsTheOutputFieldOnly", kOneLine, 0, "txtFijaVisita=3", 1, "modelo-general", "1 1 1 1 "},
    {"EmptyPath", {"txtBaseDatos="}, 1, "Nombre de archivo incorrecto", kUntouched},
    {"PathInAMissingFolder",
     {"txtBaseDatos=no/existe/datos.txt"},
     1,
     "No se ha encontrado la ruta de acceso",
     kUntouched},
    {"PathIsAFolder", {"txtBaseDatos=."}, 1, "es una carpeta", kUntouched},
    {"DiskFull", {"txtBaseDatos=/dev/full"}, 1, "Disco lleno", kUntouched},
    {"SimulatorWindowShowsNoSuccessAfterAFailure",
     {"txtNumGrupos=6"},
     1,
     "como máximo 5 tratamientos",
     kUntouched,
     "simulacion"},
    {"SimulatorWindowSuccess", {}, 0, "Se ha generado correctamente la simulación", 1500, "simulacion", "5 50 2 3 "},
};

class GeneralModelBatchFailure : public ::testing::TestWithParam<Row> {};

TEST_P(GeneralModelBatchFailure, ExitStatusMessageAndDataFile) {
  const Row& row = GetParam();
  TempDir dir;
  writeFile(dir / "Simulacion.txt", kOldFile);
  std::vector<std::string> args = {row.order, "--semilla", "7", "--decimal", ","};
  args.insert(args.end(), row.assignments.begin(), row.assignments.end());

  const testing::ProcessResult r = runLote(args, dir.path());

  EXPECT_EQ(r.status, row.status) << r.err;
  if (row.status == 0) {
    EXPECT_EQ(r.err, "");
    if (*row.message) {
      EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Se ha producido"), std::string::npos) << r.out;
  } else {
    // One message: the run's error with the failure's description.
    EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out.find("Se ha generado"), std::string::npos) << r.out;
  }

  const std::string bytes = readFile(dir / "Simulacion.txt");
  if (row.dataLines == kUntouched) {
    EXPECT_EQ(bytes, kOldFile);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    return;
  }
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const std::vector<std::string> lines = crlfLines(bytes);
  ASSERT_EQ(lines.size(), 2u + row.dataLines);
  EXPECT_EQ(lines[1], "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ");
  for (size_t i = 2; i < lines.size(); ++i) ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 4) << lines[i];
  EXPECT_EQ(lines.back().rfind(row.lastLineStart, 0), 0u) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Rows, GeneralModelBatchFailure, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simensayo
