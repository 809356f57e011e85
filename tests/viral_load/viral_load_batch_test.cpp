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
  ASSERT_EQ(lines.size(), 801u);
  EXPECT_EQ(lines[1].rfind("1 1 1 0 ", 0), 0u);
  // Case 21 opens the second treatment: the 20 cases before it fill 20 x 10 = 200 rows, so its
  // first visit is at index 201.
  EXPECT_EQ(lines[201].rfind("1 21 2 0 ", 0), 0u);
  EXPECT_EQ(lines[800].rfind("2 40 2 24 ", 0), 0u);
  // Fields are separated by spaces, so a comma can only come from the decimal setting.
  EXPECT_NE(lines[1].find(','), std::string::npos);

  // Reruns share the folder, so equality also proves the file is replaced, not appended to.
  ASSERT_EQ(runLote({"carga-viral", "--semilla", "7", "--decimal", ","}, dir.path()).status, 0);
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), first);
  ASSERT_EQ(runLote({"carga-viral", "--semilla", "8", "--decimal", ","}, dir.path()).status, 0);
  EXPECT_NE(readFile(dir / "Simulacion.txt"), first);
}

TEST(CargaViralLote, AssignmentsAndThePointSetting) {
  TempDir dir;
  // Zero effects and deviations leave just the intercept, making values exact without a seed. The
  // intercept is typed with a comma although output uses a point.
  testing::ProcessResult r = runLote({"carga-viral", "--decimal", ".", "txtNumCasos=3", "txtNumReplicas=1",
                                      "txtBaseDatos=cv.txt", "txtFijaIntercept=0,5", "txtFijaTratamiento=0",
                                      "txtFijaVisita=0", "txtSdv(0)=0", "txtSdv(1)=0", "txtSdv(2)=0", "txtSdv(3)=0"},
                                     dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = crlfLines(readFile(dir / "cv.txt"));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[1], "1 1 1 0 .500");
  EXPECT_EQ(lines[30], "1 3 2 24 .500");
}

}  // namespace
}  // namespace simensayo
