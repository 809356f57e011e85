// tamano-muestral end to end: the curve's file and the design beside it,
// which repeats the curve, what it refuses before any file is touched, its
// summary as CSV, and what Ctrl-C leaves.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;
using testing::writeFile;

// Runs the tamano-muestral order as a separate process and checks the files, text and exit status
// it leaves. Most tests start from kCurve, a quick three-size curve with a fixed seed, and use
// with() to append words; an appended assignment replaces the earlier one for the same field. A
// field's bad text ends with status 1 and a misused option with 2, and in both cases the curve's
// file must be left as it was. The last test starts the process without waiting for it, so that it
// can send a signal.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A small curve of the closed form's design.
const std::vector<std::string> kCurve = {"tamano-muestral",
                                         "--semilla",
                                         "5",
                                         "txtNumGrupos=2",
                                         "txtNumVisitas=6",
                                         "txtSdv(2)=0,821",
                                         "txtSdvError=2,52",
                                         "txtEffectSize(1)=0,5",
                                         "txtAbanonosGenerales=0",
                                         "txtNumReplicas=60",
                                         "txtTamanos=10; 40; 80",
                                         "txtCurva=curva.csv"};

TEST(SampleSizeBatch, WritesTheCurveAndItsDesignWhichRepeatIt) {
  TempDir dir;
  const auto r = runLote(kCurve, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string curve = readFile(dir / "curva.csv");
  const std::vector<std::string> lines = crlfLines(curve);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "tamano,grupo,replicas,potencia,error_estandar_mc,ic_inferior,ic_superior,potencia_analitica,"
            "potencia_global,tamanos,potencia_analitica_global,ajustes");
  EXPECT_EQ(lines[1].substr(0, 10), "10,2,60,0.");
  EXPECT_TRUE(lines[1].ends_with(",10;10,") || lines[1].find(",10;10,0.") != std::string::npos) << lines[1];
  // The table, then the answer, with the run's separator.
  EXPECT_NE(r.out.find("Tamaño  Grupo  Réplicas  Ajustes  Potencia"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Tamaño mínimo para una potencia de 0,8: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" pacientes por grupo (potencia 0,"), std::string::npos) << r.out;

  const std::string design = readFile(dir / "curva.csv.diseno");
  EXPECT_NE(design.find("simensayo-lote tamano-muestral"), std::string::npos);
  EXPECT_NE(design.find("--semilla=5\r\n"), std::string::npos);
  EXPECT_NE(design.find("txtTamanos=10; 40; 80\r\n"), std::string::npos);
  EXPECT_NE(design.find("chkEfectosIndependientes=1\r\n"), std::string::npos);
  std::filesystem::rename(dir / "curva.csv", dir / "antes.csv");
  const auto again = runLote({"tamano-muestral", "--diseno", "curva.csv.diseno"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "curva.csv"), curve);
  EXPECT_EQ(again.out, r.out);
}

TEST(SampleSizeBatch, ReportsTheValuesLeftOutAtTheAnswersSize) {
  TempDir dir;
  // With this much dropout no size reaches the target: the answer is the
  // largest size's power, and the report is of its replicates.
  const auto r =
      runLote(with(kCurve, {"txtAbanonosGenerales=20", "chkAbandonoDefinitivo=1", "txtTamanos=10; 80"}), dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Ningún tamaño de la lista alcanza una potencia de 0,8: con 80 pacientes por grupo"),
            std::string::npos)
      << r.out;
  // The searches below start from this position, so they match text of this report and not of the
  // curve's table above it.
  const size_t at =
      r.out.find("\nCon 80 pacientes por grupo:\nValores que faltan (% de los pacientes), por grupo y visita:");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The first figure is visit 1, where nobody is missing: with definitive dropout patients leave
  // from the second visit on.
  EXPECT_NE(r.out.find("grupo 2        0,0    ", at), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Abandonan en la visita (% de los que seguían en la anterior):", at), std::string::npos);
}

// Where the answer is a size below the largest, the report is of the
// answer's replicates: the same as a curve of that size alone (its
// replicates are the same, by common random numbers), not the largest's.
TEST(SampleSizeBatch, TheReportIsOfTheAnswersSize) {
  TempDir dir;
  const std::vector<std::string> design =
      with(kCurve, {"txtAbanonosGenerales=30", "txtTamanos=10; 80", "txtNumReplicas=40"});
  const auto r = runLote(design, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string found = "Tamaño mínimo para una potencia de 0,8: ";
  const size_t at = r.out.find(found);
  ASSERT_NE(at, std::string::npos) << r.out;
  const int n = std::stoi(r.out.substr(at + found.size()));
  ASSERT_LT(n, 80) << r.out;
  const auto alone = runLote(with(design, {"txtTamanos=" + std::to_string(n)}), dir.path());
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string header = "\nCon " + std::to_string(n) + " pacientes por grupo:\n";
  ASSERT_NE(r.out.find(header), std::string::npos) << r.out;
  ASSERT_NE(alone.out.find(header), std::string::npos) << alone.out;
  EXPECT_EQ(r.out.substr(r.out.find(header)), alone.out.substr(alone.out.find(header)));
}

// Unequal groups: the answer and the report name every group's size, and
// so does the curve's file.
TEST(SampleSizeBatch, UnequalGroupsNameEveryGroupsSize) {
  TempDir dir;
  const auto r =
      runLote(with(kCurve, {"chkNumPac=0", "txtNumPacGrupo(0)=10", "txtNumPacGrupo(1)=20", "txtAbanonosGenerales=10",
                            "txtTamanos=10; 80", "txtNumReplicas=30", "txtPotenciaObjetivo=0,999"}),
              dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nCon 80 pacientes en el primer grupo (80 y 160):\nValores que faltan"), std::string::npos)
      << r.out;
  const std::vector<std::string> lines = crlfLines(readFile(dir / "curva.csv"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(",80;160,"), std::string::npos) << lines[2];
}

// A curve whose fits all fail (the MMRM of 2 or 3 patients a group over 10
// visits) says so and exits 1, as a study does; its file keeps the rows of
// its sizes.
TEST(SampleSizeBatch, ACurveWithNothingFittedFails) {
  TempDir dir;
  const auto r = runLote(with(kCurve, {"txtNumVisitas=10", "optAnalisis(2)=1", "txtTamanos=2; 3", "txtNumReplicas=20",
                                       "--resumen-csv", "resumen.csv"}),
                         dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Se ha producido el error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no se ha podido ajustar ninguna de las 40 réplicas de la curva ("), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Tamaño mínimo"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Ningún tamaño"), std::string::npos) << r.out;
  const std::vector<std::string> lines = crlfLines(readFile(dir / "curva.csv"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "2,2,20,,,,,,,2;2,,0");
  EXPECT_FALSE(std::filesystem::exists(dir / "resumen.csv"));
}

TEST(SampleSizeBatch, ABadTextFailsBeforeAnyFileIsTouched) {
  // Each assignment spoils one field of kCurve, and says is a fragment of the expected message.
  // Values sit just outside or well past a limit: 0 for a size or a level, 1,5 for a power, 40000
  // against the limit of 32767, and 1E400, which is beyond the range of a double.
  const struct {
    const char* assignment;
    const char* says;
  } cases[] = {
      {"txtTamanos=10; 20; 10", "el tamaño 10 aparece dos veces en la lista (txtTamanos)"},
      {"txtTamanos=", "la lista de tamaños (txtTamanos) está vacía"},
      {"txtTamanos=10; veinte", "el tamaño 'veinte' de la lista (txtTamanos) no es un número entero"},
      {"txtTamanos=0", "el tamaño 0 de la lista (txtTamanos) es demasiado pequeño"},
      {"txtTamanos=40000", "pasa de 32767 pacientes por grupo"},
      {"txtPotenciaObjetivo=1,5", "la potencia objetivo (txtPotenciaObjetivo) debe estar entre 0 y 1"},
      {"txtNivel=0", "el nivel de significación (txtNivel) debe estar entre 0 y 1"},
      {"txtNumGrupos=1", "necesita al menos 2 (txtNumGrupos)"},
      {"txtSdvError=1E400", "Desbordamiento"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // An earlier curve stands in the folder, so a run that opened its output before checking the
    // fields would be noticed by the changed contents.
    writeFile(dir / "curva.csv", "lo que había\r\n");
    const auto r = runLote(with(kCurve, {c.assignment}), dir.path());
    EXPECT_EQ(r.status, 1) << c.assignment;
    EXPECT_NE(r.err.find("Se ha producido el error"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "curva.csv"), "lo que había\r\n") << c.assignment;
    EXPECT_FALSE(std::filesystem::exists(dir / "curva.csv.diseno")) << c.assignment;
  }
}

TEST(SampleSizeBatch, WordsItDoesNotTake) {
  const struct {
    std::vector<std::string> words;
    const char* says;
  } cases[] = {
      {{"--replicas", "1-10"}, "no admite --formato ni --replicas"},
      {{"--formato", "csv"}, "no admite --formato ni --replicas"},
      {{"--sin-datos"}, "--sin-datos solo vale para la orden potencia"},
      {{"--resumen-csv", "curva.csv"}, "'curva.csv' es el fichero de la curva (txtCurva)"},
      {{"--resumen-csv", "curva.csv.diseno"}, "es el diseño que la curva deja junto a su fichero"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto r = runLote(with(kCurve, c.words), dir.path());
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "curva.csv")) << c.says;
  }
  // A design that would overwrite the curve is a usage error (as potencia's
  // over its results file).
  TempDir dir;
  const auto r = runLote(with(kCurve, {"--guardar-diseno", "curva.csv"}), dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--guardar-diseno: 'curva.csv' es el fichero de la curva (txtCurva)"), std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "curva.csv"));
}

TEST(SampleSizeBatch, TheSummaryAsCsvIsTheStudyAtTheAnswersSize) {
  TempDir dir;
  const auto r = runLote(with(kCurve, {"--resumen-csv", "resumen.csv"}), dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = crlfLines(readFile(dir / "resumen.csv"));
  // The header and one comparison, group 2 against group 1.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("comparacion,replicas,frontera,no,potencia,"));
  EXPECT_TRUE(lines[1].starts_with("grupo 2 - 1,60,")) << lines[1];
  // Its power is the answer's.
  const std::string power = lines[1].substr(0, lines[1].find(',', lines[1].find(',', 16) + 1));
  (void)power;
  const size_t at = r.out.find(" pacientes por grupo (potencia ");
  ASSERT_NE(at, std::string::npos);
  // 31 is the length of the text searched for above, so this starts at the first digit of the
  // power; five characters hold a figure such as 0,812. Rewording the answer means changing both.
  const std::string answerPower = r.out.substr(at + 31, 5);  // "0,8.."
  std::vector<std::string> fields;
  size_t start = 0;
  // Collects the fields that end in a comma. What follows the last comma is left out, which does
  // no harm because the power is the fifth field.
  for (size_t end; (end = lines[1].find(',', start)) != std::string::npos; start = end + 1)
    fields.push_back(lines[1].substr(start, end - start));
  ASSERT_GT(fields.size(), 4u);
  char rounded[16];
  // Brings the file's power to the three decimals of the printed answer: 0.8125 or 0.8167, for
  // instance, become four digits with a point, as in 0.817.
  std::snprintf(rounded, sizeof rounded, "%.3f", std::stod(fields[4]));
  std::string expected = rounded;
  // A power lies between 0 and 1, so one digit comes before the point and the separator is at
  // index 1.
  expected[1] = ',';
  EXPECT_EQ(answerPower, expected) << r.out;
}

TEST(SampleSizeBatch, TheHelpAndTheOrderTable) {
  TempDir dir;
  const auto general = runLote({"--help"}, dir.path());
  EXPECT_NE(general.out.find("  tamano-muestral\t"), std::string::npos) << general.out;
  const auto own = runLote({"tamano-muestral", "--help"}, dir.path());
  EXPECT_NE(own.out.find("txtTamanos=10; 20; 30; 40; 50; 60; 80; 100"), std::string::npos) << own.out;
  EXPECT_NE(own.out.find("txtPotenciaObjetivo=0,8"), std::string::npos);
  EXPECT_NE(own.out.find("txtCurva=CurvaPotencia.csv"), std::string::npos);
  EXPECT_NE(own.out.find("--resumen-csv"), std::string::npos);
  // The order's own help must leave out options that it refuses, as WordsItDoesNotTake shows for
  // these two.
  EXPECT_EQ(own.out.find("--sin-datos"), std::string::npos);
  EXPECT_EQ(own.out.find("--replicas"), std::string::npos);
}

// Ctrl-C ends the order with 130 and its note, and the curve's file holds
// the header and whole rows of the sizes finished, as many as the note says
// (how many finish before the signal depends on the machine; that a stop
// keeps them is tested in process, tests/power/power_curve_thread_test.cpp).
TEST(SampleSizeBatch, CtrlCKeepsTheRowsOfTheSizesFinished) {
  TempDir dir;
  // The first size takes a fraction of a second, the second minutes.
  testing::LoteProcess p = testing::startLote({"tamano-muestral", "--semilla", "1", "txtNumGrupos=2", "txtNumVisitas=6",
                                               "txtNumReplicas=3000", "txtTamanos=2; 30000"},
                                              dir.path());
  bool started = false;
  // Polls every 100 ms, up to 300 times, which gives the 30 seconds named in the failure message.
  // The design file serves as the sign that the run is under way.
  for (int i = 0; i < 300 && !started; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    started = std::filesystem::exists(dir / "CurvaPotencia.csv.diseno");
  }
  if (started) std::this_thread::sleep_for(std::chrono::seconds(2));
  // A process that did not start in time is killed outright; otherwise the wait below could last
  // as long as the second size takes.
  kill(p.pid, started ? SIGINT : SIGKILL);
  // Waits for the process before any ASSERT can leave the test, so that no child is left running.
  const testing::ProcessResult r = testing::finishLote(p);
  ASSERT_TRUE(started) << "the curve's file was not opened within 30 s";
  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("simensayo-lote: ejecución interrumpida (SIGINT)"), std::string::npos) << r.err;
  const std::vector<std::string> lines = crlfLines(readFile(dir / "CurvaPotencia.csv"));
  ASSERT_GE(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("tamano,grupo,replicas,"));
  // At most the header and the first size's row: the second size needs minutes, far more than the
  // pause before the signal.
  ASSERT_LE(lines.size(), 2u) << r.err;
  const bool finished = lines.size() == 2;
  if (finished) {
    EXPECT_TRUE(lines[1].starts_with("2,2,3000,")) << lines[1];
  }
  // The message has a singular and a plural form, and zero takes the plural.
  EXPECT_NE(
      r.err.find(finished ? "conserva las filas de 1 tamaño terminado" : "conserva las filas de 0 tamaños terminados"),
      std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace simensayo

namespace simensayo {
namespace {

// The README's recipe of a sample size: with the window's 2 replicates its
// answer is told to be unsure, naming txtNumReplicas; with 400 it is not.
TEST(SampleSizeBatch, AnAnswerFromTooFewReplicatesIsToldSo) {
  const std::vector<std::string> recipe = {"tamano-muestral",   "--semilla",        "7",
                                           "txtNumGrupos=2",    "txtNumVisitas=6",  "txtAbanonosGenerales=0",
                                           "txtSdv(2)=0,821",   "txtSdvError=2,52", "txtEffectSize(1)=0,5",
                                           "txtCurva=curva.csv"};
  TempDir dir;
  const auto two = runLote(recipe, dir.path());
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_NE(two.out.find("\naviso: la respuesta (49 pacientes por grupo) sale de 2 réplicas (txtNumReplicas): "
                         "error estándar Monte Carlo 0,000, IC 95 % de la potencia 0,342-1,000 (±0,329); para un "
                         "IC de ±0,05 hacen falta unas 385 réplicas (txtNumReplicas=385)\n"),
            std::string::npos)
      << two.out;
  const auto enough = runLote(with(recipe, {"txtNumReplicas=400"}), dir.path());
  ASSERT_EQ(enough.status, 0) << enough.err;
  EXPECT_EQ(enough.out.find("aviso"), std::string::npos) << enough.out;
  EXPECT_NE(enough.out.find("Tamaño mínimo para una potencia de 0,8: 50 pacientes por grupo"), std::string::npos);

  // A power study of 30 replicates says the same of its power.
  const auto study =
      runLote({"potencia", "--semilla", "7", "--sin-datos", "txtNumReplicas=30", "txtNumGrupos=2"}, dir.path());
  ASSERT_EQ(study.status, 0) << study.err;
  EXPECT_NE(study.out.find("\n\naviso: la potencia del grupo 2 - 1 sale de 30 réplicas (txtNumReplicas): "),
            std::string::npos)
      << study.out;
}

}  // namespace
}  // namespace simensayo
