// Every way the viral-load example can fail, driven through simensayo-lote
// in a folder that already holds a data file: the exit status, the message,
// and what the data file holds afterwards.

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

// Text that the command does not produce itself, so finding it afterwards proves that the data
// file was not opened for writing.
constexpr char kOldFile[] = "FICHERO ANTERIOR\r\n";
// Negative because 0 is a real expectation: the file was replaced and holds its header with no
// data lines.
constexpr int kUntouched = -1;

// One run and its expected result. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct Row {
  const char* name;
  std::vector<std::string> assignments;
  int status;
  const char* message;
  int dataLines;  // lines after the header, or kUntouched
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The rows follow the order in which a run fails: before opening, in the writer's opening steps,
// then within the data. A case gives 10 lines per replicate, so 32767 replicates of one case give
// 32767 * 10. The failure at the second group comes after 20 cases, hence 20 * 10 lines. A visit
// part of 2E38 still fits a Single, whose limit is about 3.4E38, and overflows at the third visit
// after 2 lines. /dev/full is the Linux device whose writes fail for lack of space.
const Row kRows[] = {
    // Before the data file is opened.
    {"CaseCountBeyond16Bits", {"txtNumCasos=40000"}, 1, "no cabe en un entero de 16 bits",
     kUntouched},
    {"NegativeCaseCount", {"txtNumCasos=-4"}, 1, "no puede ser negativo", kUntouched},
    {"FewerThanThreeEffects", {"txtNumVariables=2"}, 1, "al menos 3 variables", kUntouched},
    {"EffectCountBeyond32Bits", {"txtNumVariables=3e9"}, 1, "Desbordamiento", kUntouched},
    {"EffectsTooLargeForMemory", {"txtNumVariables=100000"}, 1, "Memoria insuficiente",
     kUntouched},
    {"CasesTimesEffectsTooLargeForMemory", {"txtNumCasos=32767", "txtNumVariables=3000"}, 1,
     "Memoria insuficiente", kUntouched},
    {"GeneratorFails", {"txtCov(2)=2", "txtSdv(1)=1", "txtSdv(2)=1"}, 1, "no es una matriz de covarianzas", kUntouched},
    {"DispersionTextBeyondTheRange", {"txtCov(3)=1e400"}, 1, "Desbordamiento", kUntouched},
    // The writer's own.
    {"EmptyPath", {"txtBaseDatos="}, 1, "Nombre de archivo incorrecto", kUntouched},
    {"PathInAMissingFolder", {"txtBaseDatos=no/existe/cv.txt"}, 1,
     "No se ha encontrado la ruta de acceso", kUntouched},
    {"PathIsAFolder", {"txtBaseDatos=."}, 1, "es una carpeta", kUntouched},
    {"DiskFull", {"txtBaseDatos=/dev/full"}, 1, "Disco lleno", kUntouched},
    {"ReplicateCountBeyond16Bits", {"txtNumReplicas=40000"}, 1, "Desbordamiento", 0},
    {"EffectSdNoNumber", {"txtSdv(1)="}, 1, "No coinciden los tipos", 0},
    {"EffectMeanNoNumber", {"txtMedia(3)=abc"}, 1, "No coinciden los tipos", 0},
    {"ErrorSdNoNumberForTheFirstGroup", {"txtSdv(0)=abc"}, 1, "No coinciden los tipos", 0},
    // One case is all in the second group, which reads the error tolerantly.
    {"ErrorSdNoNumberWithoutAFirstGroup", {"txtNumCasos=1", "txtSdv(0)=abc"}, 0, "", 2 * 10},
    {"InterceptPartBeyondSingle", {"txtFijaIntercept=1e39"}, 1, "Desbordamiento", 0},
    {"TreatmentPartBeyondSingleInTheSecondGroup", {"txtFijaTratamiento=1e39"}, 1,
     "Desbordamiento", 20 * 10},
    {"VisitPartBeyondSingleAtTheThirdVisit", {"txtFijaVisita=2E38"}, 1, "Desbordamiento", 2},
    {"NormalDrawBeyondTheRange", {"txtSdv(0)=1e308"}, 1, "Desbordamiento", 0},
    // No data line reads the per-line fields, so they cannot fail.
    {"NoReplicatesReadsNoLineField", {"txtNumReplicas=0", "txtSdv(1)="}, 0, "", 0},
    {"ExactlyMaxReplicates", {"txtNumReplicas=32767", "txtNumCasos=1"}, 0, "", 32767 * 10},
};

class ViralLoadBatchFailure : public ::testing::TestWithParam<Row> {};

// The fixed seed and decimal comma make the runs repeatable, and the row's assignments are
// appended after them. A successful run must be silent on both streams.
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
    // The first line break is also the last character, so the error is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }

  const std::string bytes = readFile(dir / "Simulacion.txt");
  if (row.dataLines == kUntouched) {
    // Rows whose output path points elsewhere are checked here too: their failure must not disturb
    // the file in the default place.
    EXPECT_EQ(bytes, kOldFile);
    return;
  }
  // Even a run that fails midway must leave whole lines, with no partial one at the end.
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const std::vector<std::string> lines = crlfLines(bytes);
  // One header line, unlike the two of the other orders, and then the lines completed before the
  // failure.
  ASSERT_EQ(lines.size(), 1u + row.dataLines);
  EXPECT_EQ(lines[0].rfind("REPLICA, INDIVIDUO, TRATAMIENTO(0,1)", 0), 0u);
  // Four spaces mean five fields, so a line cut short or run together with another is caught.
  for (size_t i = 1; i < lines.size(); ++i)
    ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 4) << lines[i];
}

INSTANTIATE_TEST_SUITE_P(Rows, ViralLoadBatchFailure, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simensayo
