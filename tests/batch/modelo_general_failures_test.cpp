// Every way the general-model run can fail, driven through simensayo-lote in
// a folder that already holds a data file: the exit status, the message, and
// what the data file holds afterwards.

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
// Negative so that it cannot be confused with 0, which means that the old file was replaced and
// only the two header lines were written.
constexpr int kUntouched = -1;  // the old file is still there, byte for byte

struct Row {
  const char* name;
  std::vector<std::string> assignments;
  int status;           // 0 success, 1 a failed run
  const char* message;  // on stderr for a failure, stdout for a success; "" none
  int dataLines;        // lines after the two header lines, or kUntouched
  const char* order = "modelo-general";
  // The empty default matches any last line, so rows that don't care about it can leave it out.
  const char* lastLineStart = "";  // replicate, patient, group and visit of the last line
};

// GoogleTest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// One replicate of one patient in one group, one visit: a line per loop pass.
const std::vector<std::string> kOneLine = {"txtNumReplicas=1", "txtNumCasos=1", "txtNumGrupos=1",
                                           "txtNumVisitas=1"};
// Both lists are taken by value, so kOneLine stays as it is. The additions go last: the replicate
// row passes txtNumReplicas=1 and then 32767, and its 32767 expected lines need the later
// assignment to win.
std::vector<std::string> with(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Line counts follow the loops: the last row's 1500 is 5 replicates of 2 groups of 50 patients
// with 3 visits, and 2 * 3 is two whole patients before the failure. Neighbouring values sit on
// either side of a limit: 2000000000 cases fit in 32 bits and fail on memory (45776 MiB is 24
// bytes per case), while 3000000000 overflow. Where txtBaseDatos names another path, kUntouched
// refers to Simulacion.txt, which that run must not touch.
const Row kRows[] = {
    {"DispersionMatrixCannotBeBuilt", {"txtCov(2)=1e400"}, 1, "Desbordamiento", kUntouched},
    {"NegativeCaseCount", {"txtNumCasos=-1"}, 1, "Subíndice fuera del intervalo", kUntouched},
    {"EffectsMatrixTooLargeForMemory", {"txtNumCasos=2000000000"}, 1,
     "Memoria insuficiente: una matriz de 45776 MiB", kUntouched},
    {"CaseCountBeyond32Bits", {"txtNumCasos=3000000000"}, 1, "Desbordamiento", kUntouched},
    {"GeneratorFails", {"txtCov(2)=2"}, 1, "no es una matriz de covarianzas", kUntouched},
    {"VisitOneTimeIsZero", {"txtVisita(1)=0"}, 1, "División por cero", kUntouched},
    {"VisitSlopeBeyondSingle", {"txtEfectoMedioVisita(1)=1e39"}, 1, "Desbordamiento", kUntouched},
    {"TreatmentSlopeBeyondSingle", {"txtEffectSize(3)=1e39"}, 1, "Desbordamiento", kUntouched},
    {"NoGroups", {"txtNumGrupos=0"}, 1, "Subíndice fuera del intervalo", kUntouched},
    {"EmptyGroupCount", {"txtNumGrupos="}, 1, "Subíndice fuera del intervalo", kUntouched},
    {"SixGroups", {"txtNumGrupos=6"}, 1, "como máximo 5 tratamientos", kUntouched},
    {"GroupCountBeyond16Bits", {"txtNumGrupos=40000"}, 1, "Desbordamiento", kUntouched},
    {"EmptyPath", {"txtBaseDatos="}, 1, "Nombre de archivo incorrecto", kUntouched},
    {"PathInAMissingFolder", {"txtBaseDatos=no/existe/datos.txt"}, 1,
     "No se ha encontrado la ruta de acceso", kUntouched},
    {"PathIsAFolder", {"txtBaseDatos=."}, 1, "es una carpeta", kUntouched},
    {"ReplicateCountBeyond16Bits", {"txtNumReplicas=40000"}, 1, "Desbordamiento", 0},
    {"PatientCountBeyond16Bits",
     {"chkNumPac=0", "txtNumPacGrupo(0)=2", "txtNumPacGrupo(1)=40000", "txtNumReplicas=1"}, 1,
     "Desbordamiento", 2 * 3},
    {"BalancedPatientCountBeyond16Bits", {"txtNumCasos=40000"}, 1, "Desbordamiento", 0},
    {"VisitCountBeyond16Bits", {"txtNumVisitas=-40000"}, 1, "Desbordamiento", 0},
    {"ElevenVisits", {"txtNumVisitas=11"}, 1, "como máximo 10 visitas", 10},
    {"GroupLargerThanTheCasesUnderFormula1",
     {"chkNumPac=0", "txtNumCasos=2", "txtNumPacGrupo(0)=3"}, 1, "el paciente 3 no tiene", 2 * 3},
    {"EffectSizeNoNumberUnderFormula3", {"chkModelMixte=0", "txtEffectSize(1)="}, 1,
     "No coinciden los tipos", 10 * 3},
    {"CorrelationAboveOneUnderFormula3", {"chkModelMixte=0", "txtCorrelacion(2)=1,5"}, 1,
     "entre 0 y 1", 2},
    {"CorrelationBelowZeroUnderFormula3", {"chkModelMixte=0", "txtCorrelacion(0)=-0,1"}, 1,
     "entre 0 y 1", 0},
    {"NormalDrawBeyondTheRange", {"txtSdvError=1e308"}, 1, "Desbordamiento", 0},
    {"DiskFull", {"txtBaseDatos=/dev/full"}, 1, "Disco lleno", kUntouched},
    // A count of exactly 32,767 ends its loop normally: the run succeeds.
    {"ExactlyMaxReplicates", with(kOneLine, {"txtNumReplicas=32767"}), 0, "", 32767,
     "modelo-general", "32767 1 1 1 "},
    {"ExactlyMaxPatientsInAGroup",
     with(kOneLine, {"chkNumPac=0", "chkVariacionPaciente=0", "txtNumPacGrupo(0)=32767"}), 0, "",
     32767, "modelo-general", "1 32767 1 1 "},
    {"SimulatorWindowShowsNoSuccessAfterAFailure", {"txtNumGrupos=6"}, 1,
     "como máximo 5 tratamientos", kUntouched, "simulacion"},
    {"SimulatorWindowSuccess", {}, 0, "Se ha generado correctamente la simulación", 1500,
     "simulacion", "5 50 2 3 "},
};

// The fixture holds no state; each row works in a temporary folder of its own.
class GeneralModelBatchFailure : public ::testing::TestWithParam<Row> {};

TEST_P(GeneralModelBatchFailure, ExitStatusMessageAndDataFile) {
  const Row& row = GetParam();
  TempDir dir;
  // Simulacion.txt is where a run writes when the row sets no txtBaseDatos, so a run that opens it
  // for output replaces this text.
  writeFile(dir / "Simulacion.txt", kOldFile);
  // The fixed seed makes runs repeatable, and the comma as decimal sign is what lets a row write
  // 1,5 or -0,1. The row's own assignments come after these options.
  std::vector<std::string> args = {row.order, "--semilla", "7", "--decimal", ","};
  args.insert(args.end(), row.assignments.begin(), row.assignments.end());

  const testing::ProcessResult r = runLote(args, dir.path());

  EXPECT_EQ(r.status, row.status) << r.err;
  if (row.status == 0) {
    EXPECT_EQ(r.err, "");
    // A row with an empty message still has to leave stderr empty and print no error on stdout.
    if (*row.message) {
      EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Se ha producido"), std::string::npos) << r.out;
  } else {
    // One message: the run's error with the failure's description.
    EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    // The first line break must also be the last character, which allows exactly one line. An
    // empty stderr would pass this comparison, as npos equals size() - 1 there, but the prefix
    // check above has already failed it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out.find("Se ha generado"), std::string::npos) << r.out;
  }

  const std::string bytes = readFile(dir / "Simulacion.txt");
  if (row.dataLines == kUntouched) {
    EXPECT_EQ(bytes, kOldFile);
    // This matters for the row whose path is no/existe/datos.txt: the run must not create the
    // missing folders.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    // The old file has a single line and no headers, so the checks below don't apply to it.
    // Returning here also keeps -1 out of the unsigned sum 2u + dataLines.
    return;
  }
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const std::vector<std::string> lines = crlfLines(bytes);
  ASSERT_EQ(lines.size(), 2u + row.dataLines);
  EXPECT_EQ(lines[1], "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ");
  // Four spaces separate the five fields of a whole line. With 0 data lines the loop does nothing.
  for (size_t i = 2; i < lines.size(); ++i)
    ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 4) << lines[i];
  // rfind with position 0 is a prefix test. The value field is left out of the comparison, and the
  // trailing space in a prefix such as "1 32767 1 1 " keeps visit 1 from matching visit 10.
  EXPECT_EQ(lines.back().rfind(row.lastLineStart, 0), 0u) << lines.back();
}

// Each row's name becomes part of a test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, GeneralModelBatchFailure, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simensayo
