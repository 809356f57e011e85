// The studies of the trial by visits through the batch command: potencia,
// tamano-muestral and resumen-potencia with --modelo marginal, or from a
// design that names the window.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/power_results.h"
#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;

const std::vector<std::string> kStudy = {"potencia",
                                         "--modelo",
                                         "marginal",
                                         "--semilla",
                                         "21",
                                         "txtNumReplicas=6",
                                         "txtNumCasos=12",
                                         "optAnalisis(2)=1",
                                         "optGradosLibertad(3)=1",
                                         "txtAbandonoFinal(2)=20"};

TEST(MarginalStudyLote, PotenciaFitsTheTrialAndItsDesignRunsItAgain) {
  TempDir dir;
  const testing::ProcessResult r = runLote(kStudy, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("diferencia real (última visita)                 -3"), std::string::npos) << r.out;
  const std::vector<std::string> rows = testing::crlfLines(readFile(dir / "Potencia.csv"));
  ASSERT_EQ(rows.size(), 1 + 6u);
  // The truth from the typed means, and the comparison at the last visit (V3, the line's visit 4).
  EXPECT_NE(rows[1].find(",-3,,mmrm,kenward_roger,no_estructurada,no,4"), std::string::npos) << rows[1];
  const std::string design = readFile(dir / "Potencia.csv.diseno");
  EXPECT_LT(design.find("FormVisitas"), design.find('\n'));
  EXPECT_NE(design.find("txtVisitaPrincipal="), std::string::npos);
  // The design beside names the window: no --modelo needed to run it again.
  const std::string results = readFile(dir / "Potencia.csv");
  const testing::ProcessResult again =
      runLote({"potencia", "--diseno", "Potencia.csv.diseno", "txtResultados=otra.csv"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "otra.csv"), results);
  // Nor to summarize it; texts that say another truth are refused.
  const testing::ProcessResult summary = runLote({"resumen-potencia", "Potencia.csv"}, dir.path());
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find("réplicas                                         6"), std::string::npos) << summary.out;
  const testing::ProcessResult other =
      runLote({"resumen-potencia", "--modelo", "marginal", "Potencia.csv", "txtMedias(2)=50; 47; 44; 40"}, dir.path());
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("diferencia real de -4"), std::string::npos) << other.err;
}

TEST(MarginalStudyLote, TamanoMuestralDrawsTheCurveWithItsClosedForm) {
  TempDir dir;
  const testing::ProcessResult r =
      runLote({"tamano-muestral", "--modelo", "marginal", "--semilla", "4", "txtNumReplicas=20", "txtTamanos=10; 30",
               "optAnalisis(2)=1", "txtAbandonoFinal(1)=10", "txtAbandonoFinal(2)=10"},
              dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = testing::crlfLines(readFile(dir / "CurvaPotencia.csv"));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1].rfind("10,", 0), 0u) << rows[1];
  EXPECT_LT(readFile(dir / "CurvaPotencia.csv.diseno").find("FormVisitas"), 60u);
}

TEST(MarginalStudyLote, RefusalsTouchNoFile) {
  TempDir dir;
  testing::writeFile(dir / "Potencia.csv", "kept");
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"modelo-general", "--modelo", "marginal"}, 2, "--modelo solo vale para las órdenes"},
      {{"potencia", "--modelo", "otro"}, 2, "--modelo admite general o marginal, no 'otro'"},
      {{"potencia", "--modelo", "marginal", "txtVisitaPrincipal=7"}, 1, "de 1 a 3"},
      {{"potencia", "--modelo", "marginal", "txtNumCasos=1"}, 1, "cada grupo tiene un solo paciente"},
      {{"potencia", "--modelo", "marginal", "--semilla", "1", "--replicas", "5-6", "txtNumReplicas=4"},
       1,
       "quedan después de la última del estudio"},
  };
  for (const Case& c : cases) {
    const testing::ProcessResult r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, c.status) << c.words.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "Potencia.csv"), "kept");
  }
  // The slopes model compares slopes: the primary visit does not enter.
  const testing::ProcessResult slopes = runLote({"potencia", "--modelo", "marginal", "--semilla", "2",
                                                 "txtNumReplicas=2", "txtVisitaPrincipal=2", "txtResultados=p.csv"},
                                                dir.path());
  EXPECT_EQ(slopes.status, 0) << slopes.err;
}

// The MMRMs compare the groups at the primary visit: their truth and
// estimates are the typed difference there (the design's means differ by 1
// a visit), and the closed form follows.
TEST(MarginalStudyLote, TheMmrmsCompareThePrimaryVisit) {
  TempDir dir;
  for (const char* analysis : {"optAnalisis(2)=1", "optAnalisis(3)=1"})
    for (const char* visit : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string(analysis) + " " + visit);
      const testing::ProcessResult r =
          runLote({"potencia", "--modelo", "marginal", "--semilla", "2", "txtNumReplicas=40", analysis,
                   std::string("txtVisitaPrincipal=") + visit, "txtResultados=p.csv"},
                  dir.path());
      ASSERT_EQ(r.status, 0) << r.err;
      std::istringstream in(readFile(dir / "p.csv"));
      const std::vector<PowerResultRow> rows = readPowerResults(in);
      ASSERT_EQ(rows.size(), 40u);
      double sum = 0;
      for (const PowerResultRow& row : rows) {
        EXPECT_EQ(row.trueDifference, -std::stod(visit));
        sum += row.estimate;
      }
      EXPECT_NEAR(sum / 40, -std::stod(visit), 1.0);
    }
}

}  // namespace
}  // namespace simensayo
