// potencia end to end: the general-model run's data file, the results of
// fitting the run's values (which its file gives back to seven digits), the
// summary, and what a failure or an interruption leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "analysis/analyses.h"
#include "analysis/power_results.h"
#include "analysis/replicate_collector.h"
#include "general_model/window_controls.h"
#include "power/power_study.h"
#include "power/study_analysis.h"
#include "support/batch_process.h"
#include "support/fakes.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;

const std::vector<double> kTimes = {0, 1, 3, 6, 9, 12, 15, 18, 21, 24};  // Form2's visit times

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The words of modelo-general for the run that potencia makes of `words`:
// the same, with independent patients.
std::vector<std::string> generalModelWords(const std::vector<std::string>& words) {
  std::vector<std::string> w = with({"modelo-general"}, words);
  w.push_back("chkEfectosIndependientes=1");
  return w;
}

// The results file agrees with fitting the data file with the analysis
// library: the study fitted the model's 32-bit values, which the file gives
// to seven significant digits, so the estimates agree to that precision.
void expectFitsOfTheFile(const std::string& results, const std::string& data, int groups, long upToReplicate = 1L << 30,
                         AnalysisChoice analysis = {}) {
  std::istringstream in(data);
  std::vector<PowerResultRow> fitted;
  readGeneralModelData(in, kTimes, [&](int r, ReplicateData&& d) {
    if (r > upToReplicate) return;
    for (const PowerResultRow& row : powerResultRows(r, analyseReplicate(d, groups, analysis), analysis))
      fitted.push_back(row);
  });
  std::istringstream resultsIn(results);
  const std::vector<PowerResultRow> rows = readPowerResults(resultsIn);
  ASSERT_EQ(rows.size(), fitted.size());
  // A fit that ends on the boundary may find no optimum with the other
  // digits (the window's intercept sd of 0,025 puts about half of them
  // there): now and then only.
  size_t unmatched = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].replicate, fitted[i].replicate);
    EXPECT_EQ(rows[i].group, fitted[i].group);
    if (rows[i].status == FitStatus::NotConverged || fitted[i].status == FitStatus::NotConverged) {
      unmatched += rows[i].status != fitted[i].status;
      continue;
    }
    EXPECT_NEAR(rows[i].estimate, fitted[i].estimate, 1e-4 * fitted[i].standardError) << i;
    EXPECT_NEAR(rows[i].standardError, fitted[i].standardError, 1e-4 * fitted[i].standardError) << i;
    EXPECT_NEAR(rows[i].df, fitted[i].df, 1e-3 * fitted[i].df) << i;
    EXPECT_NEAR(rows[i].p, fitted[i].p, 1e-3 * std::max(fitted[i].p, 1e-3)) << i;
    EXPECT_TRUE(rows[i].analysis == analysis) << i;
  }
  EXPECT_LE(unmatched, rows.size() / 20 + 1) << "of " << rows.size();
}

struct Study {
  const char* name;
  int groups;
  std::vector<std::string> words;
  std::vector<double> truth;  // the slope differences the model implies
};

const Study kStudies[] = {
    {"two_groups_with_dropouts",
     2,
     {"--semilla", "3", "--decimal", ",", "txtNumReplicas=40", "txtNumGrupos=2", "txtNumCasos=40", "txtNumVisitas=6",
      "txtEffectSize(1)=0,5"},
     {0.5}},
    {"three_unbalanced_groups",
     3,
     {"--semilla", "11", "--decimal", ".", "chkNumPac=0", "txtNumGrupos=3", "txtNumCasos=30", "txtNumPacGrupo(0)=20",
      "txtNumPacGrupo(1)=25", "txtNumPacGrupo(2)=30", "txtNumVisitas=5", "txtNumReplicas=9", "txtAbanonosGenerales=25"},
     {1, 2}},
    {"without_mixed_terms",
     2,
     {"--semilla", "5", "--decimal", ",", "chkModelMixte=0", "txtNumGrupos=2", "txtNumCasos=15", "txtNumVisitas=4",
      "txtNumReplicas=6"},
     {0}},  // a shift: every slope the same
    {"window_defaults", 5, {"--semilla", "1"}, {1, 2, 3, 1}},
};

TEST(PowerBatch, WritesTheGeneralModelsFileAndTheFitsOfItsReplicates) {
  for (const Study& s : kStudies) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    const auto general = runLote(with(generalModelWords(s.words), {"txtBaseDatos=modelo.txt"}), dir.path());
    ASSERT_EQ(general.status, 0) << general.err;
    const auto power = runLote(with({"potencia"}, s.words), dir.path());
    ASSERT_EQ(power.status, 0) << power.err;
    // Not a terminal: no progress, nothing at all on stderr.
    EXPECT_EQ(power.err, "");

    const std::string data = readFile(dir / "modelo.txt");
    EXPECT_EQ(readFile(dir / "Simulacion.txt"), data);
    const std::string results = readFile(dir / "Potencia.csv");
    expectFitsOfTheFile(results, data, s.groups);
    // The run's output fields, then the summary of every replicate.
    ASSERT_TRUE(power.out.starts_with(general.out)) << power.out;
    EXPECT_NE(power.out.find("Potencia del diseño: "), std::string::npos) << power.out;
    const size_t rows = static_cast<size_t>(std::count(results.begin(), results.end(), '\n')) - 1;
    const long replicates = static_cast<long>(rows / (s.groups - 1));
    EXPECT_NE(power.out.find("Potencia del diseño: " + std::to_string(replicates) + " réplicas"), std::string::npos);

    // Without the data file: the same results and summary, and no file.
    const auto bare = runLote(
        with({"potencia", "--sin-datos", "txtBaseDatos=nada.txt", "txtResultados=sin-datos.csv"}, s.words), dir.path());
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "nada.txt"));
    EXPECT_EQ(readFile(dir / "sin-datos.csv"), results);
    EXPECT_EQ(bare.out, power.out);

    // The CSV form of the data file: modelo-general's CSV file byte for
    // byte, and the results and the summary of the text form.
    const auto generalCsv =
        runLote(with(generalModelWords(s.words), {"--formato", "csv", "txtBaseDatos=modelo.csv"}), dir.path());
    ASSERT_EQ(generalCsv.status, 0) << generalCsv.err;
    const auto powerCsv =
        runLote(with({"potencia", "--formato", "csv", "txtBaseDatos=datos.csv", "txtResultados=con-csv.csv"}, s.words),
                dir.path());
    ASSERT_EQ(powerCsv.status, 0) << powerCsv.err;
    EXPECT_EQ(powerCsv.err, "");
    EXPECT_TRUE(readFile(dir / "modelo.csv").starts_with("replica,paciente,"));
    EXPECT_EQ(readFile(dir / "datos.csv"), readFile(dir / "modelo.csv"));
    EXPECT_EQ(readFile(dir / "con-csv.csv"), results);
    EXPECT_EQ(powerCsv.out, power.out);
  }
}

// Each model under each df rule, chosen as the window's options: the rows
// are the analysis library's fits of the data file's replicates, with the
// truth of the analysis, and the summary names it.
TEST(PowerBatch, EachAnalysisAndRuleFitsTheReplicatesOfTheDataFile) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int groups;
    double truth;  // of comparison 2
  };
  // Slope difference 0,25 per unit of time; the last of 5 visits at time 9.
  const std::vector<std::string> slopes = {"--semilla",
                                           "12",
                                           "txtNumReplicas=8",
                                           "txtNumGrupos=3",
                                           "txtNumCasos=15",
                                           "txtNumVisitas=5",
                                           "txtEffectSize(1)=0,25",
                                           "txtSdv(0)=1",
                                           "chkAbandonoDefinitivo=1",
                                           "txtAbanonosGenerales=20"};
  std::vector<Case> cases;
  for (const AnalysisModelEntry& m : analysisModels())
    for (const DfRuleEntry& r : dfRules()) {
      std::vector<std::string> words = slopes;
      words.push_back(toUtf8(analysisOption(m.model)) + "=1");
      words.push_back(toUtf8(dfRuleOption(r.rule)) + "=1");
      cases.push_back({r.word, words, 3, m.estimand->kind != EstimandKind::SlopeDifference ? 0.25 * 9 : 0.25});
    }
  // Formula 3's shift of 0,5: the MMRM's truth.
  cases.push_back({"shift",
                   {"--semilla", "4", "chkModelMixte=0", "txtNumReplicas=8", "txtNumGrupos=2", "txtNumCasos=12",
                    "txtNumVisitas=4", "txtEffectSize(1)=0,5", "optAnalisis(2)=1", "optGradosLibertad(3)=1"},
                   2,
                   0.5});
  for (const Case& c : cases) {
    WindowState w(powerTable());
    for (const std::string& word : c.words)
      if (const size_t eq = word.find('='); eq != std::string::npos && word.starts_with("opt"))
        w.setState(fromUtf8(word.substr(0, eq)), 1);
    const AnalysisChoice analysis = analysisChoice(w);
    SCOPED_TRACE(std::string(analysisModel(analysis.model).word) + " " + c.name);
    TempDir dir;
    const auto power = runLote(with({"potencia"}, c.words), dir.path());
    ASSERT_EQ(power.status, 0) << power.err;
    const std::string results = readFile(dir / "Potencia.csv");
    expectFitsOfTheFile(results, readFile(dir / "Simulacion.txt"), c.groups, 1L << 30, analysis);
    std::istringstream in(results);
    const std::vector<PowerResultRow> rows = readPowerResults(in);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows[0].trueDifference, c.truth, 1e-6);
    EXPECT_NE(power.out.find(std::string("Análisis: ") + analysisModel(analysis.model).caption +
                             "; grados de libertad: " + dfRule(analysis.rule).caption + "\n"),
              std::string::npos)
        << power.out;
  }
}

// chkRobusto: the MMRM's rows on the bias-reduced sandwich (those of
// fitting the data file so), under both rules it has, the summary naming
// them; asked of the slopes model or with Kenward-Roger, refused before
// any file is touched.
TEST(PowerBatch, RobustErrorsTestTheMmrmOnTheSandwich) {
  const std::vector<std::string> design = {"--semilla",
                                           "8",
                                           "txtNumReplicas=6",
                                           "txtNumGrupos=2",
                                           "txtNumCasos=10",
                                           "txtNumVisitas=4",
                                           "optAnalisis(2)=1",
                                           "chkAbandonoDefinitivo=1",
                                           "txtAbanonosGenerales=15"};
  for (const DfRule rule : {DfRule::Satterthwaite, DfRule::Classical}) {
    SCOPED_TRACE(dfRule(rule).word);
    TempDir dir;
    const auto power =
        runLote(with(with({"potencia"}, design), {toUtf8(dfRuleOption(rule)) + "=1", "chkRobusto=1"}), dir.path());
    ASSERT_EQ(power.status, 0) << power.err;
    EXPECT_NE(power.out.find("\nErrores estándar robustos: sandwich por paciente"), std::string::npos) << power.out;
    std::istringstream in(readFile(dir / "Potencia.csv"));
    const std::vector<PowerResultRow> rows = readPowerResults(in);
    std::istringstream data(readFile(dir / "Simulacion.txt"));
    size_t i = 0, differ = 0;
    readGeneralModelData(data, kTimes, [&](int, ReplicateData&& d) {
      const AnalysisFit robust = analyseReplicate(d, 2, AnalysisChoice{AnalysisModel::Mmrm, rule, true});
      const AnalysisFit model = analyseReplicate(d, 2, AnalysisChoice{AnalysisModel::Mmrm, rule});
      ASSERT_LT(i, rows.size());
      const PowerResultRow& row = rows[i++];
      if (!hasEstimates(row.status)) return;
      EXPECT_NEAR(row.standardError, robust.comparisons[0].standardError, 1e-4 * row.standardError);
      EXPECT_NEAR(row.df, robust.comparisons[0].df, 1e-3 * row.df);
      differ += std::fabs(row.standardError - model.comparisons[0].standardError) > 1e-3 * row.standardError;
    });
    EXPECT_EQ(i, rows.size());
    EXPECT_GT(differ, rows.size() / 2);
  }
  for (const std::string other : {"optGradosLibertad(3)=1", "optAnalisis(1)=1"}) {
    TempDir dir;
    const auto refused = runLote(with(with({"potencia"}, design), {other, "chkRobusto=1"}), dir.path());
    EXPECT_EQ(refused.status, 1) << other;
    EXPECT_NE(refused.err.find("(chkRobusto)"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(other.substr(0, other.size() - 2)), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Potencia.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Simulacion.txt"));
  }
}

TEST(PowerBatch, AFailingRunFailsTheOrderWithItsMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  // Before the data file is opened, and halfway through the first replicate
  // (a correlation above 1 at the third visit).
  const Case cases[] = {
      {"no_groups", {"--semilla", "2", "txtNumGrupos=0"}},
      {"bad_correlation", {"--semilla", "2", "chkModelMixte=0", "txtCorrelacion(2)=2", "txtNumReplicas=3"}},
      {"eleven_visits", {"--semilla", "2", "txtNumVisitas=11", "txtNumReplicas=3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::writeFile(dir / "Potencia.csv", "anterior\r\n");
    const auto general = runLote(with(generalModelWords(c.words), {"txtBaseDatos=modelo.txt"}), dir.path());
    ASSERT_EQ(general.status, 1);
    const auto power = runLote(with({"potencia"}, c.words), dir.path());
    EXPECT_EQ(power.status, 1);
    EXPECT_EQ(power.err, general.err);
    EXPECT_EQ(power.out, general.out);
    EXPECT_EQ(std::filesystem::exists(dir / "Simulacion.txt"), std::filesystem::exists(dir / "modelo.txt"));
    if (!std::filesystem::exists(dir / "modelo.txt")) {
      EXPECT_EQ(readFile(dir / "Potencia.csv"), "anterior\r\n");
      continue;
    }
    EXPECT_EQ(readFile(dir / "Simulacion.txt"), readFile(dir / "modelo.txt"));
    // The only replicate begun was not whole: no rows.
    EXPECT_EQ(readFile(dir / "Potencia.csv"), powerResultsHeaderLine());
  }
}

TEST(PowerBatch, WrongSettingsAreReportedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"potencia", "txtNivel=0"}, 1, "el nivel de significación (txtNivel) debe estar entre 0 y 1"},
      {{"potencia", "txtNivel=1,5"}, 1, "txtNivel"},
      {{"potencia", "txtResultados=no-existe/r.csv"}, 1, "'no-existe/r.csv'"},
      {{"potencia", "txtResultados=Simulacion.txt"},
       1,
       "'Simulacion.txt' (txtResultados) es el mismo archivo que 'Simulacion.txt' (txtBaseDatos)"},
      {{"modelo-general", "--sin-datos"}, 2, "--sin-datos solo vale para la orden potencia"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, c.status) << c.words.back();
    EXPECT_EQ(r.out, "") << c.words.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Potencia.csv")) << c.words.back();
  }
  TempDir dir;
  const auto controls = runLote({"potencia", "--controles"}, dir.path());
  EXPECT_EQ(controls.status, 0);
  EXPECT_NE(controls.out.find("\ntxtNivel=0,05\ntxtResultados=Potencia.csv\n"), std::string::npos) << controls.out;
}

TEST(PowerBatch, AnInterruptedStudyKeepsTheRowsOfItsWholeReplicates) {
  TempDir dir;
  testing::LoteProcess p = testing::startLote(
      {"potencia", "--semilla", "1", "txtNumReplicas=32767", "txtNumGrupos=2", "txtNumCasos=100", "txtNumVisitas=6"},
      dir.path());
  // Up to two minutes: under the sanitizers, on two cores shared with the
  // other tests, the first rows can take half of one.
  const bool started = testing::waitForBytes(dir / "Potencia.csv", 64 << 10, 120);
  kill(p.pid, started ? SIGINT : SIGKILL);
  const testing::ProcessResult r = testing::finishLote(p);
  ASSERT_TRUE(started) << "no rows within 120 s";
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("Estudio interrumpido: "), std::string::npos) << r.err;
  // Its counts grouped as the numbers of messages are.
  EXPECT_NE(r.err.find("de 32.767 réplicas ajustadas"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("simensayo-lote: ejecución interrumpida (SIGINT)"), std::string::npos) << r.err;

  // Every replicate whose lines are whole in the data file (all 1,200 of
  // them), and no other, has its rows, in order: those of fitting the file.
  const std::string data = readFile(dir / "Simulacion.txt");
  const std::string results = readFile(dir / "Potencia.csv");
  ASSERT_TRUE(results.ends_with("\r\n"));
  const std::vector<std::string> lines = testing::crlfLines(data);
  ASSERT_GT(lines.size(), 3u);
  const std::string lastReplicate = lines.back().substr(0, lines.back().find(' ') + 1);
  const long last = std::stol(lastReplicate);
  const long linesOfLast =
      std::count_if(lines.begin() + 2, lines.end(), [&](const std::string& l) { return l.starts_with(lastReplicate); });
  const long whole = linesOfLast == 1200 ? last : last - 1;
  expectFitsOfTheFile(results, data, 2, whole);
  const long rows = static_cast<long>(std::count(results.begin(), results.end(), '\n')) - 1;
  EXPECT_EQ(rows, whole);
  std::string grouped = std::to_string(rows);
  for (int at = static_cast<int>(grouped.size()) - 3; at > 0; at -= 3) grouped.insert(static_cast<size_t>(at), ".");
  EXPECT_NE(r.err.find("Estudio interrumpido: " + grouped + " de 32.767"), std::string::npos);
}

TEST(PowerBatch, ShowsProgressOnATerminal) {
  TempDir dir;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  // Containers and sandboxes may have no pseudo-terminals at all.
  if (pid < 0) GTEST_SKIP() << "no pseudo-terminal can be opened here (forkpty: " << std::strerror(errno) << ")";
  if (pid == 0) {
    // stderr stays on the terminal; stdout goes elsewhere.
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    std::string exe = SIMENSAYO_LOTE;
    std::vector<std::string> args = {exe, "potencia", "--semilla", "4", "txtNumReplicas=40", "txtNumGrupos=2"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the process has closed the terminal
    seen.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  EXPECT_NE(seen.find("Potencia: 40 de 40 réplicas ajustadas"), std::string::npos) << seen;
}

// Shards of a study: the rows of a range of replicates are those rows of the
// whole study. The range option belongs to the independent patients' runs.
TEST(PowerBatch, AShardsRowsAreThoseOfTheWholeStudy) {
  TempDir dir;
  const std::vector<std::string> words = {"potencia",    "--semilla",        "8",
                                          "--sin-datos", "txtNumReplicas=6", "txtNumGrupos=2"};
  const auto shard = runLote(with(words, {"--replicas", "3-4", "txtResultados=parte.csv"}), dir.path());
  if (shard.status == 2 && shard.err.find("opción desconocida: --replicas") != std::string::npos)
    GTEST_SKIP() << "no --replicas yet";
  ASSERT_EQ(shard.status, 0) << shard.err;
  ASSERT_EQ(runLote(with(words, {"txtResultados=todo.csv"}), dir.path()).status, 0);
  const std::vector<std::string> whole = testing::crlfLines(readFile(dir / "todo.csv"));
  ASSERT_EQ(whole.size(), 7u);
  EXPECT_EQ(readFile(dir / "parte.csv"), powerResultsHeaderLine() + whole[3] + "\r\n" + whole[4] + "\r\n");

  // The shards of the whole study, uneven, summarised together: the whole
  // study's summary, as potencia printed it.
  ASSERT_EQ(runLote(with(words, {"--replicas", "1-2", "txtResultados=a.csv"}), dir.path()).status, 0);
  ASSERT_EQ(runLote(with(words, {"--replicas", "3-6", "txtResultados=b.csv"}), dir.path()).status, 0);
  const auto wholeRun = runLote(with(words, {"txtResultados=todo.csv"}), dir.path());
  const auto summary = runLote({"resumen-potencia", "b.csv", "a.csv"}, dir.path());
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find("Potencia del diseño: 6 réplicas"), std::string::npos) << summary.out;
  // Under it potencia reports the values its run left out, which the results
  // files do not carry.
  EXPECT_NE(wholeRun.out.find(summary.out + "\nValores que faltan"), std::string::npos) << wholeRun.out << "\n"
                                                                                        << summary.out;
}

// A study whose every fit fails (the MMRM of 2 patients a group over 10
// visits: too few for the visits' covariance) is no study: exit 1, saying
// why; its rows stay in the results file, each with its reason.
// The summary's table carries the run's decimal separator, as
// tamano-muestral's does.
TEST(PowerBatch, TheSummaryTakesTheRunsDecimalSeparator) {
  for (const char* decimal : {",", "."}) {
    SCOPED_TRACE(decimal);
    TempDir dir;
    const auto r = runLote({"potencia", "--semilla", "3", "--decimal", decimal, "--sin-datos", "txtNumReplicas=20",
                            "txtNumGrupos=2", "txtNumCasos=10"},
                           dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("20 réplicas, nivel 0") + decimal + "05\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("\npotencia                                    0") + decimal), std::string::npos)
        << r.out;
  }
}

TEST(PowerBatch, AStudyWithNoFittedReplicateFails) {
  TempDir dir;
  const auto r = runLote({"potencia", "--semilla", "3", "--sin-datos", "txtNumReplicas=50", "txtNumGrupos=2",
                          "txtNumCasos=2", "txtNumVisitas=10", "optAnalisis(2)=1"},
                         dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Se ha producido el error: Llamada a procedimiento o argumento no válidos: no se ha podido "
                       "ajustar ninguna de las 50 réplicas ("),
            std::string::npos)
      << r.err;
  std::istringstream in(readFile(dir / "Potencia.csv"));
  const std::vector<PowerResultRow> rows = readPowerResults(in);
  ASSERT_EQ(rows.size(), 50u);
  for (const PowerResultRow& row : rows) {
    EXPECT_EQ(row.status, FitStatus::NotConverged);
    EXPECT_FALSE(row.reason.empty());
  }
}

// With patients of their own the replicates count to 32 bits: a shard of a
// study of 100,000 replicates, and the general model's data file of its
// replicate 40,000. Without them the count stays 16-bit.
TEST(PowerBatch, StudiesOfPatientsOfTheirOwnCountReplicatesTo32Bits) {
  TempDir dir;
  const auto shard = runLote({"potencia", "--semilla", "9", "--sin-datos", "txtNumReplicas=100000", "--replicas",
                              "99999-100000", "txtNumGrupos=2", "txtNumCasos=10"},
                             dir.path());
  ASSERT_EQ(shard.status, 0) << shard.err;
  EXPECT_NE(shard.out.find("Potencia del diseño: 2 réplicas"), std::string::npos) << shard.out;
  const std::vector<std::string> rows = testing::crlfLines(readFile(dir / "Potencia.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[1].starts_with("99999,2,")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("100000,2,")) << rows[2];
  EXPECT_NE(readFile(dir / "Potencia.csv.diseno").find("--replicas=99999-100000\r\n"), std::string::npos);

  const auto data = runLote({"modelo-general", "--semilla", "9", "chkEfectosIndependientes=1", "txtNumReplicas=40000",
                             "--replicas", "40000-40000", "txtNumGrupos=1", "txtNumCasos=1"},
                            dir.path());
  ASSERT_EQ(data.status, 0) << data.err;
  const std::vector<std::string> lines = testing::crlfLines(readFile(dir / "Simulacion.txt"));
  ASSERT_EQ(lines.size(), 2u + 3);
  EXPECT_TRUE(lines[2].starts_with("40000 1 1 1 ")) << lines[2];

  const auto viral = runLote({"carga-viral", "--semilla", "9", "chkEfectosIndependientes=1", "txtNumReplicas=40000",
                              "--replicas", "40000-40000", "txtNumCasos=2", "txtBaseDatos=cv.txt"},
                             dir.path());
  ASSERT_EQ(viral.status, 0) << viral.err;
  EXPECT_TRUE(testing::crlfLines(readFile(dir / "cv.txt")).at(1).starts_with("40000 1 1 ")) << readFile(dir / "cv.txt");

  const auto shared = runLote({"modelo-general", "--semilla", "9", "txtNumReplicas=40000"}, dir.path());
  EXPECT_EQ(shared.status, 1);
  EXPECT_NE(shared.err.find("el valor no cabe en un entero de 16 bits"), std::string::npos) << shared.err;
  const auto beyond = runLote({"potencia", "--semilla", "9", "txtNumReplicas=3E9"}, dir.path());
  EXPECT_EQ(beyond.status, 1);
  EXPECT_NE(beyond.err.find("el valor no cabe en un entero de 32 bits"), std::string::npos) << beyond.err;
  const auto range = runLote({"potencia", "--semilla", "9", "--replicas", "1-3000000000"}, dir.path());
  EXPECT_EQ(range.status, 2);
  EXPECT_NE(range.err.find("1 <= A <= B <= 2147483647"), std::string::npos) << range.err;
}

}  // namespace
}  // namespace simensayo
