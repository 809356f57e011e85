// What a failing run leaves of the files already in its folder, through the
// batch command and the real file system: a failure its texts make certain
// before the first lines, a name that cannot be taken, or two names of one
// file leave every file byte for byte; a disk that fills up or a pipe that
// closes keeps whole replicates, and the study fits every replicate the run
// made.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/power_results.h"
#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;
using testing::writeFile;

// Files a folder holds before the run, each with bytes of its own.
const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"Simulacion.txt", "DATOS ANTERIORES\r\n1 1 1 1 8,5\r\n"},
    {"Potencia.csv", "RESULTADOS ANTERIORES\r\n"},
    {"Potencia.csv.diseno", "DISEÑO ANTERIOR\r\n"},
};

void writeEarlier(const TempDir& dir) {
  for (const auto& [name, bytes] : kEarlier) writeFile(dir / name, bytes);
}

// Every earlier file as it was, and nothing else in the folder (the test's
// own stdout and stderr files start with a point).
void expectEarlierUntouched(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string()[0] != '.') names.insert(e.path().filename().string());
  std::set<std::string> expected;
  for (const auto& [name, bytes] : kEarlier) {
    expected.insert(name);
    EXPECT_EQ(readFile(dir / name), bytes) << name;
  }
  EXPECT_EQ(names, expected);
}

TEST(BatchRunFiles, AFailureTheTextsMakeCertainLeavesEveryFileAsItWas) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  const Case cases[] = {
      // Counts read when the replicate loop starts or by the first patient.
      {{"carga-viral", "txtNumReplicas=150000"}, "no cabe en un entero de 16 bits"},
      {{"modelo-general", "txtNumReplicas=40000"}, "no cabe en un entero de 16 bits"},
      {{"modelo-general", "txtNumVisitas=11"}, "hay como máximo 10 visitas"},
      {{"potencia", "txtNumVisitas=11"}, "hay como máximo 10 visitas"},
      {{"modelo-general", "chkNumPac=0", "txtNumPacGrupo(0)=40000"}, "no cabe en un entero de 16 bits"},
      // Fields every line reads, or the first patient's third visit.
      {{"modelo-general", "--semilla", "3", "txtSdvError=1E400"}, "Desbordamiento"},
      {{"modelo-general", "Mu=1E400"}, "Desbordamiento"},
      {{"modelo-general", "txtVisita(2)=1E400"}, "Desbordamiento"},
      {{"modelo-general", "txtAbanonosGenerales=1E400"}, "Desbordamiento"},
      {{"modelo-general", "txtAbandonoVisita(2)=1E400"}, "Desbordamiento"},
      {{"modelo-general", "txtAbandonoGrupo(1)=1E400"}, "Desbordamiento: txtAbandonoGrupo(1): "},
      // Dropout percentages out of 0..100, wherever the run first uses them.
      {{"modelo-general", "txtAbandonoGrupo(2)=150"}, "txtAbandonoGrupo(2) se lee como 150 %"},
      {{"potencia", "txtAbanonosGenerales=-5"}, "txtAbanonosGenerales se lee como -5 %"},
      {{"tamano-muestral", "txtAbanonosGenerales=1.000"}, "txtAbanonosGenerales se lee como 1000 %"},
      {{"modelo-general", "chkModelMixte=0", "txtCorrelacion(1)=1,5"}, "debe estar entre 0 y 1"},
      {{"potencia", "txtMediaError=1E400"}, "Desbordamiento"},
      {{"carga-viral", "txtFijaIntercept=1E400"}, "Desbordamiento"},
      // Names.
      {{"potencia", "txtResultados=nofolder/p.csv"}, "'nofolder/p.csv'"},
      {{"potencia", "txtBaseDatos=nofolder/d.txt"}, "'nofolder/d.txt'"},
      // A study with nothing to compare or fit.
      {{"potencia", "txtNumGrupos=1"}, "hay un solo grupo"},
      {{"potencia", "txtNumReplicas=0"}, "txtNumReplicas se lee como 0"},
      {{"potencia", "txtNumReplicas=-3"}, "txtNumReplicas se lee como -3"},
      {{"potencia", "txtNumReplicas=abc"}, "txtNumReplicas se lee como 0"},
      {{"potencia", "txtNumReplicas=30", "--replicas", "31-40"}, "quedan después de la última del estudio"},
      {{"potencia", "chkNumPac=0", "txtNumPacGrupo(0)=8", "txtNumPacGrupo(1)=8", "txtNumGrupos=3"},
       "el grupo 3 no tiene pacientes"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& w : c.words) name += w + " ";
    SCOPED_TRACE(name);
    TempDir dir;
    writeEarlier(dir);
    std::vector<std::string> words = c.words;
    if (words[1] != "--semilla") words.insert(words.begin() + 1, {"--semilla", "5"});
    const testing::ProcessResult r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    expectEarlierUntouched(dir);
  }
}

// A failure that shows at a given line keeps its place: the lines before it.
TEST(BatchRunFiles, AFailureAtAGivenLineKeepsTheLinesBeforeIt) {
  TempDir dir;
  writeEarlier(dir);
  // Formula 3: group 2's shift cannot be read, group 1's 10 patients are written.
  const auto r =
      runLote({"potencia", "--semilla", "5", "chkModelMixte=0", "txtNumCasos=10", "txtEffectSize(1)="}, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(crlfLines(readFile(dir / "Simulacion.txt")).size(), 2u + 10 * 3);
  EXPECT_EQ(readFile(dir / "Potencia.csv"), powerResultsHeaderLine());
  EXPECT_TRUE(readFile(dir / "Potencia.csv.diseno").starts_with("SimEnsayo"));
  // Group 2's dropout rate cannot be read: group 1's 10 patients are written.
  const auto g =
      runLote({"modelo-general", "--semilla", "5", "txtNumCasos=10", "txtAbandonoGrupo(2)=1E400"}, dir.path());
  EXPECT_EQ(g.status, 1) << g.err;
  EXPECT_EQ(crlfLines(readFile(dir / "Simulacion.txt")).size(), 2u + 10 * 3);
}

// The results file, the design beside it and the data file are taken
// together: a results name that cannot be taken, or one that names the data
// file, refuses the study while both files are as they were, and a clash
// says what it is.
TEST(BatchRunFiles, APowerStudyTakesAllItsFilesOrRefusesBeforeEmptyingAny) {
  TempDir dir;
  std::filesystem::create_directory(dir / "carpeta");
  std::filesystem::create_symlink("Simulacion.txt", dir / "enlace.txt");
  struct Case {
    std::string results;
    std::string message;
    std::string data = "";
  };
  const std::string absolute = (dir / "Simulacion.txt").string();
  const Case cases[] = {
      {"no/existe/p.csv", "No se ha encontrado la ruta de acceso: 'no/existe/p.csv'"},
      {"carpeta", "'carpeta' es una carpeta"},
      {"", "Nombre de archivo incorrecto"},
      {"Simulacion.txt", "'Simulacion.txt' (txtResultados) es el mismo archivo que 'Simulacion.txt' (txtBaseDatos)"},
      {"./Simulacion.txt",
       "'./Simulacion.txt' (txtResultados) es el mismo archivo que 'Simulacion.txt' (txtBaseDatos)"},
      {absolute, "'" + absolute + "' (txtResultados) es el mismo archivo que 'Simulacion.txt' (txtBaseDatos)"},
      {"enlace.txt", "'enlace.txt' (txtResultados) es el mismo archivo que 'Simulacion.txt' (txtBaseDatos)"},
      {"duro.txt", "'duro.txt' (txtResultados) es el mismo archivo que 'Simulacion.txt' (txtBaseDatos)"},
      // The design beside the results is the data file.
      {"p.csv",
       "'p.csv.diseno' (el diseño junto a txtResultados) es el mismo archivo que 'p.csv.diseno' (txtBaseDatos)",
       "p.csv.diseno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.results);
    const std::string data = c.data.empty() ? "Simulacion.txt" : c.data;
    for (const auto& [name, bytes] : kEarlier) writeFile(dir / name, bytes);
    writeFile(dir / data, "DATOS ANTERIORES\r\n");
    // The hard link's file is a second name of the data file.
    std::filesystem::remove(dir / "duro.txt");
    std::filesystem::create_hard_link(dir / "Simulacion.txt", dir / "duro.txt");
    const auto r =
        runLote({"potencia", "--semilla", "5", "txtResultados=" + c.results, "txtBaseDatos=" + data}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("en uso por otra simulación"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / data), "DATOS ANTERIORES\r\n");
    EXPECT_EQ(readFile(dir / "Potencia.csv"), "RESULTADOS ANTERIORES\r\n");
    EXPECT_EQ(readFile(dir / "Potencia.csv.diseno"), "DISEÑO ANTERIOR\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "p.csv"));
  }
}

// A results file another run holds: the second study is refused with its
// data file untouched.
TEST(BatchRunFiles, AResultsFileAnotherStudyHoldsLeavesTheDataFileAsItWas) {
  TempDir dir;
  testing::LoteProcess first =
      testing::startLote({"potencia", "--semilla", "1", "--sin-datos", "txtNumReplicas=32767", "txtNumGrupos=2",
                          "txtNumCasos=100", "txtNumVisitas=6", "txtResultados=r.csv"},
                         dir.path());
  // The first study holds its results file from the moment it makes it.
  const bool started = testing::waitForBytes(dir / "r.csv", 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  writeFile(dir / "d.txt", "DATOS ANTERIORES\r\n");
  const auto second = runLote({"potencia", "--semilla", "2", "txtBaseDatos=d.txt", "txtResultados=r.csv"}, dir.path());
  kill(first.pid, started ? SIGTERM : SIGKILL);
  const auto r = testing::finishLote(first);
  ASSERT_TRUE(started) << r.err;
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("'r.csv': el archivo está en uso por otra simulación"), std::string::npos) << second.err;
  EXPECT_EQ(readFile(dir / "d.txt"), "DATOS ANTERIORES\r\n");
  EXPECT_EQ(r.status, 143) << r.err;
}

// A results FIFO nobody reads: the study waits to open it with the data file
// taken but not emptied, and a signal ends it with the data file as it was.
TEST(BatchRunFiles, AResultsFifoWithoutAReaderLeavesTheDataFileAsItWas) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  writeFile(dir / "Simulacion.txt", "DATOS ANTERIORES\r\n");
  testing::LoteProcess p = testing::startLote({"potencia", "--semilla", "1", "txtResultados=fifo"}, dir.path());
  for (int i = 0; i < 1000 && readFile("/proc/" + std::to_string(p.pid) + "/wchan") != "wait_for_partner"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(p.pid, SIGTERM);
  for (int i = 0; i < 500 && readFile("/proc/" + std::to_string(p.pid) + "/stat").find(") Z ") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(p.pid, SIGKILL);
  const auto r = testing::finishLote(p);
  EXPECT_EQ(r.status, 143) << r.err;
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), "DATOS ANTERIORES\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "fifo.diseno"));
}

// The replicates of a results file: each with all its comparisons, in order.
std::vector<long> replicatesOf(const std::string& results) {
  std::istringstream in(results);
  std::vector<long> replicates;
  for (const PowerResultRow& row : readPowerResults(in))
    if (replicates.empty() || replicates.back() != row.replicate) replicates.push_back(row.replicate);
  return replicates;
}

// The replicates whose lines are all in a general-model text file (linesEach
// lines each).
long wholeReplicatesIn(const std::string& data, long linesEach) {
  const std::vector<std::string> lines = crlfLines(testing::wholeLines(data));
  if (lines.size() < 2) return 0;
  return static_cast<long>(lines.size() - 2) / linesEach;
}

// A small tmpfs at dir/small (needs root), removed when the test ends.
class SmallDisk {
 public:
  SmallDisk(const TempDir& dir, const char* size) : path_(dir / "small") {
    std::filesystem::create_directories(path_);
    mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

const std::vector<std::string> kFiveGroups = {"potencia",           "--semilla",      "4",
                                              "txtNumReplicas=400", "txtNumCasos=20", "txtNumVisitas=4"};

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// Results that fill their disk are cut back to the last whole replicate:
// every replicate with all its four comparisons, wherever the disk ends.
TEST(BatchRunFiles, AResultsFileThatFillsItsDiskKeepsWholeReplicates) {
  TempDir dir;
  const auto roomy = runLote(with(kFiveGroups, {"--sin-datos", "txtResultados=r.csv"}), dir.path());
  ASSERT_EQ(roomy.status, 0) << roomy.err;
  const std::string all = readFile(dir / "r.csv");
  for (const char* size : {"size=40k", "size=44k", "size=48k", "size=52k"}) {
    SCOPED_TRACE(size);
    SmallDisk disk(dir, size);
    if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs (needs root)";
    const auto full = runLote(with(kFiveGroups, {"--sin-datos", "txtResultados=small/r.csv"}), dir.path());
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("Disco lleno"), std::string::npos) << full.err;
    const std::string cut = readFile(dir / "small" / "r.csv");
    ASSERT_GT(cut.size(), 1000u);
    ASSERT_LT(cut.size(), all.size());
    // A prefix of the whole study's rows, ending where a replicate ends.
    EXPECT_TRUE(all.starts_with(cut));
    const std::vector<long> replicates = replicatesOf(cut);
    EXPECT_TRUE(all.substr(cut.size()).starts_with(std::to_string(replicates.back() + 1) + ",2,"));
    std::istringstream in(cut);
    EXPECT_EQ(readPowerResults(in).size(), 4 * replicates.size());
  }
}

// A data file whose reader goes away (a closed pipe): the study still fits
// every replicate the run made, at least those whose lines reached the
// reader, and keeps their rows.
TEST(BatchRunFiles, ADataPipeThatClosesLeavesTheFitsOfTheReplicatesMade) {
  TempDir dir;
  const std::vector<std::string> study = with(kFiveGroups, {"txtNumReplicas=2000"});
  ASSERT_EQ(runLote(with(study, {"--sin-datos", "txtResultados=todo.csv"}), dir.path()).status, 0);
  ASSERT_EQ(mkfifo((dir / "tuberia").c_str(), 0600), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    // Reads 300,000 bytes, then closes the pipe.
    FILE* in = std::fopen((dir / "tuberia").c_str(), "rb");
    FILE* out = std::fopen((dir / "leido.txt").c_str(), "wb");
    if (!in || !out) _exit(1);
    char buffer[4096];
    for (size_t total = 0; total < 300000;) {
      const size_t n = std::fread(buffer, 1, std::min<size_t>(sizeof buffer, 300000 - total), in);
      if (n == 0) break;
      std::fwrite(buffer, 1, n, out);
      total += n;
    }
    std::fclose(out);
    _exit(0);
  }
  const auto r = runLote(with(study, {"txtBaseDatos=tuberia"}), dir.path());
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'tuberia'"), std::string::npos) << r.err;
  const std::string results = readFile(dir / "Potencia.csv");
  const std::vector<long> fitted = replicatesOf(results);
  ASSERT_FALSE(fitted.empty());
  EXPECT_EQ(fitted.back(), static_cast<long>(fitted.size()));
  EXPECT_GE(fitted.back(), wholeReplicatesIn(readFile(dir / "leido.txt"), 5 * 20 * 4));
  EXPECT_TRUE(readFile(dir / "todo.csv").starts_with(results));
}

}  // namespace
}  // namespace simensayo
