// simensayo-lote carga-viral end to end, in a temporary folder.

#include <gtest/gtest.h>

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

TEST(CargaViralLote, DefaultsWriteTheFullFileReproduciblyUnderASeed) {
  TempDir dir;
  testing::ProcessResult a = runLote({"carga-viral", "--semilla", "7", "--decimal", ","}, dir.path());
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "");
  const std::string first = readFile(dir / "Simulacion.txt");
  std::vector<std::string> lines = crlfLines(first);
  // The header plus 2 replicates of 40 cases with 10 visits gives 1 + 800 lines. Case 21 opens the
  // second group at index 20 * 10 + 1 = 201.
  ASSERT_EQ(lines.size(), 801u);
  EXPECT_EQ(lines[1].rfind("1 1 1 0 ", 0), 0u);
  EXPECT_EQ(lines[201].rfind("1 21 2 0 ", 0), 0u);
  EXPECT_EQ(lines[800].rfind("2 40 2 24 ", 0), 0u);
  EXPECT_NE(lines[1].find(','), std::string::npos);

  ASSERT_EQ(runLote({"carga-viral", "--semilla", "7", "--decimal", ","}, dir.path()).status, 0);
  // An identical file also shows that a rerun replaces the old content; appending would have
  // doubled it.
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), first);
  // Without this run, a seed that is accepted but ignored could still pass the comparison above.
  ASSERT_EQ(runLote({"carga-viral", "--semilla", "8", "--decimal", ","}, dir.path()).status, 0);
  EXPECT_NE(readFile(dir / "Simulacion.txt"), first);
}

TEST(CargaViralLote, AssignmentsAndThePointSetting) {
  TempDir dir;
  // The intercept is typed with a comma yet still reads as one half under the point setting.
  // Treatment, visit and all four deviations are 0, so a line shows the bare intercept.
  testing::ProcessResult r =
      runLote({"carga-viral", "--decimal", ".", "txtNumCasos=3", "txtNumReplicas=1",
               "txtBaseDatos=cv.txt", "txtFijaIntercept=0,5", "txtFijaTratamiento=0",
               "txtFijaVisita=0", "txtSdv(0)=0", "txtSdv(1)=0", "txtSdv(2)=0", "txtSdv(3)=0"},
              dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = crlfLines(readFile(dir / "cv.txt"));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[1], "1 1 1 0 .500");
  // Of 3 cases the first group gets 3 / 2 = 1, so case 3 carries group 2.
  EXPECT_EQ(lines[30], "1 3 2 24 .500");
}

TEST(CargaViralLote, FailuresExitWithOneAndTheMessage) {
  // The visit effect 2E37 fails part way: 15 * 2E37 = 3E38 fits a 32-bit real, 18 * 2E37 = 3.6E38
  // does not. The header and the seven visits from 0 to 15 remain, 8 lines.
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool fileKept;  // the old file stays as it was
    size_t lines;   // otherwise: the lines it holds afterwards
  } cases[] = {
      {{"txtNumVariables=2"}, "el ejemplo necesita al menos 3", true, 0},
      {{"txtNumCasos=40000"}, "el número de pacientes no cabe en un entero de 16 bits", true, 0},
      {{"txtNumCasos=-4"}, "el número de pacientes no puede ser negativo", true, 0},
      {{"txtSdv(1)="}, "No coinciden los tipos", false, 1},
      {{"txtFijaVisita=2E37"}, "Desbordamiento", false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    // The planted text tells a run that stopped before touching the file from one that had already
    // emptied it.
    writeFile(dir / "Simulacion.txt", "anterior\r\n");
    std::vector<std::string> args = {"carga-viral", "--decimal", ","};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::ProcessResult r = runLote(args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    const std::string file = readFile(dir / "Simulacion.txt");
    if (c.fileKept) {
      EXPECT_EQ(file, "anterior\r\n");
    } else {
      std::vector<std::string> lines = crlfLines(file);
      EXPECT_EQ(lines.size(), c.lines);
      EXPECT_EQ(lines.at(0).rfind("REPLICA, INDIVIDUO", 0), 0u);
    }
  }
}

TEST(CargaViralLote, AMissingFolderIsReported) {
  TempDir dir;
  // The run does not create the folders on the way to the file, so this path has to end as an
  // ordinary reported error.
  testing::ProcessResult r =
      runLote({"carga-viral", "txtBaseDatos=no/existe/cv.txt"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace simensayo
