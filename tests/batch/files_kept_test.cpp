// Files that a run must not lose, through the batch command and the real
// file system, each with earlier bytes that must survive: what the run reads
// is never one of its outputs (as files, not texts), a design beside a
// running study is held, a design or a summary CSV is whole or as it was, a
// second Ctrl-C keeps the rows fitted, a device gets no design beside it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/power_results.h"
#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

namespace fs = std::filesystem;
using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;
using testing::writeFile;

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// A small study whose design is not the window's defaults.
const std::vector<std::string> kStudy = {
    "potencia",      "--semilla",          "7", "--decimal", ",", "txtNumGrupos=2", "txtNumCasos=8", "txtNumReplicas=6",
    "txtNivel=0,01", "txtResultados=r.csv"};

// A study that runs for minutes: large replicates, slow to fit.
const std::vector<std::string> kLongStudy = {"potencia",
                                             "--semilla",
                                             "3",
                                             "txtNumReplicas=32767",
                                             "txtNumCasos=1000",
                                             "txtNumVisitas=9",
                                             "txtResultados=x.csv",
                                             "txtBaseDatos=x.txt"};

std::string procText(int pid, const char* what) { return readFile("/proc/" + std::to_string(pid) + "/" + what); }

// Ends a process started by the test, whatever it is doing.
void endProcess(const testing::LoteProcess& p) {
  kill(p.pid, SIGKILL);
  (void)testing::finishLote(p);
}

// A small tmpfs at dir/small (needs root), removed when the test ends.
class SmallDisk {
 public:
  SmallDisk(const TempDir& dir, const char* size) : path_(dir / "small") {
    fs::create_directories(path_);
    mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Fills what is left of it with one file.
  void fill() const {
    FILE* f = std::fopen((path_ / "lleno").c_str(), "wb");
    const std::string block(4096, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    const std::string byte(1, 'x');
    while (f && std::fwrite(byte.data(), 1, 1, f) == 1 && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// The CONTROL=TEXT lines of a design, without its comments and options.
std::vector<std::string> controlLines(const std::string& design) {
  std::vector<std::string> lines;
  for (const std::string& l : crlfLines(design))
    if (!l.empty() && l[0] != '#' && l[0] != '-' && l.find('=') != std::string::npos) lines.push_back(l);
  return lines;
}

TEST(FilesKept, TheSummaryNeverSavesItsDesignOverWhatItReadsAndSavesTheTextsItUsed) {
  TempDir dir;
  ASSERT_EQ(runLote(kStudy, dir.path()).status, 0);
  const std::string results = readFile(dir / "r.csv");
  const std::string design = readFile(dir / "r.csv.diseno");
  fs::create_symlink("r.csv", dir / "enlace.csv");
  fs::create_hard_link(dir / "r.csv.diseno", dir / "copia.diseno");
  const std::string absolute = (fs::absolute(dir.path()) / "r.csv").string();
  for (const std::string& target : {std::string("r.csv"), std::string("r.csv.diseno"), std::string("./r.csv"), absolute,
                                    std::string("enlace.csv"), std::string("copia.diseno")}) {
    SCOPED_TRACE(target);
    const auto r = runLote({"resumen-potencia", "r.csv", "--guardar-diseno", target}, dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--guardar-diseno: '" + target + "' es "), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "r.csv"), results);
    EXPECT_EQ(readFile(dir / "r.csv.diseno"), design);
  }
  // To a new file, the design the summary used: the study's, seed and all,
  // under the command line's texts; it runs the same study again.
  const auto saved =
      runLote({"resumen-potencia", "r.csv", "txtNivel=0,02", "--guardar-diseno", "g.diseno"}, dir.path());
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.out.find("nivel 0,02"), std::string::npos) << saved.out;
  const std::string g = readFile(dir / "g.diseno");
  EXPECT_NE(g.find("\r\n--semilla=7\r\n"), std::string::npos) << g;
  EXPECT_NE(g.find("\r\ntxtNumGrupos=2\r\n"), std::string::npos) << g;
  EXPECT_NE(g.find("\r\ntxtNivel=0,02\r\n"), std::string::npos) << g;
  const auto again = runLote({"potencia", "--diseno", "g.diseno", "txtNivel=0,01"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "Potencia.csv"), results);
  std::vector<std::string> expected = controlLines(design);
  for (std::string& line : expected)
    if (line == "txtResultados=r.csv") line = "txtResultados=Potencia.csv";
  EXPECT_EQ(controlLines(readFile(dir / "Potencia.csv.diseno")), expected);
}

// Every output named as a file, not as a text: what the run reads, or
// another output under another name, is refused before any file is touched.
TEST(FilesKept, AnOutputThatIsAnInputOrAnotherOutputUnderAnotherNameIsRefused) {
  TempDir dir;
  ASSERT_EQ(runLote(kStudy, dir.path()).status, 0);
  const std::string design = readFile(dir / "r.csv.diseno");
  writeFile(dir / "x.diseno", design);
  writeFile(dir / "g.diseno", "ANTERIOR\r\n");
  writeFile(dir / "Simulacion.txt", "DATOS ANTERIORES\r\n");
  fs::create_symlink("r.csv", dir / "enlace.csv");
  fs::create_hard_link(dir / "r.csv", dir / "duro.csv");
  fs::create_hard_link(dir / "r.csv.diseno", dir / "copia.diseno");
  const std::string results = readFile(dir / "r.csv");
  const std::string absolute = (fs::absolute(dir.path()) / "r.csv").string();
  struct Case {
    std::vector<std::string> words;
    const char* says;
  };
  const Case cases[] = {
      {{"potencia", "--diseno", "x.diseno", "txtResultados=x.diseno"},
       "'x.diseno' (txtResultados) es el diseño que se lee (--diseno)"},
      {{"tamano-muestral", "--diseno", "x.diseno", "txtCurva=./x.diseno"},
       "'./x.diseno' (txtCurva) es el diseño que se lee (--diseno)"},
      {{"modelo-general", "--diseno", "x.diseno", "txtBaseDatos=x.diseno"},
       "'x.diseno' (txtBaseDatos) es el diseño que se lee (--diseno)"},
      {{"potencia", "--guardar-diseno", "g.diseno", "--resumen-csv", "./g.diseno"},
       "--guardar-diseno: 'g.diseno' es el resumen de --resumen-csv"},
      {{"potencia", "txtResultados=r.csv", "--guardar-diseno", "enlace.csv"},
       "--guardar-diseno: 'enlace.csv' es el fichero de resultados (txtResultados)"},
      {{"potencia", "txtResultados=r.csv", "--guardar-diseno", "duro.csv"},
       "--guardar-diseno: 'duro.csv' es el fichero de resultados (txtResultados)"},
      {{"potencia", "txtResultados=" + absolute, "--guardar-diseno", "r.csv"},
       "--guardar-diseno: 'r.csv' es el fichero de resultados (txtResultados)"},
      {{"potencia", "txtResultados=r.csv", "--resumen-csv", "duro.csv"},
       "--resumen-csv: 'duro.csv' es el fichero de resultados (txtResultados)"},
      {{"potencia", "txtResultados=r.csv", "--resumen-csv", "enlace.csv"},
       "--resumen-csv: 'enlace.csv' es el fichero de resultados (txtResultados)"},
      {{"modelo-general", "--diseno", "x.diseno", "--guardar-diseno", "./x.diseno"},
       "--guardar-diseno: './x.diseno' es el diseño que se lee (--diseno)"},
      {{"resumen-potencia", "enlace.csv", "--resumen-csv", "./r.csv"},
       "--resumen-csv: './r.csv' es uno de los ficheros de resultados que se leen"},
      {{"resumen-potencia", "r.csv", "--resumen-csv", "copia.diseno"},
       "--resumen-csv: 'copia.diseno' es el diseño de uno de los ficheros de resultados que se leen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "r.csv"), results);
    EXPECT_EQ(readFile(dir / "r.csv.diseno"), design);
    EXPECT_EQ(readFile(dir / "x.diseno"), design);
    EXPECT_EQ(readFile(dir / "g.diseno"), "ANTERIOR\r\n");
    EXPECT_EQ(readFile(dir / "Simulacion.txt"), "DATOS ANTERIORES\r\n");
  }
  // The study run again from the design beside its results writes it again.
  const auto rerun = runLote({"potencia", "--diseno", "r.csv.diseno", "--guardar-diseno", "r.csv.diseno"}, dir.path());
  EXPECT_EQ(rerun.status, 2) << rerun.err;
  const auto rerun2 = runLote({"potencia", "--diseno", "r.csv.diseno"}, dir.path());
  EXPECT_EQ(rerun2.status, 0) << rerun2.err;
  EXPECT_EQ(readFile(dir / "r.csv"), results);
  EXPECT_EQ(controlLines(readFile(dir / "r.csv.diseno")), controlLines(design));
}

// The design beside a running study is held as its data and results files
// are: no other run replaces it, under any option.
TEST(FilesKept, TheDesignBesideARunningStudyIsHeld) {
  TempDir dir;
  testing::LoteProcess study = testing::startLote(with(kLongStudy, {"--sin-datos"}), dir.path());
  const bool started = testing::waitForBytes(dir / "x.csv", 200, 60);
  if (!started) endProcess(study);
  ASSERT_TRUE(started);
  const std::string design = readFile(dir / "x.csv.diseno");
  ASSERT_TRUE(design.starts_with("SimEnsayo "));
  const std::vector<std::string> others[] = {
      {"modelo-general", "txtNumReplicas=1", "--guardar-diseno", "x.csv.diseno"},
      {"modelo-general", "txtNumReplicas=1", "txtBaseDatos=x.csv.diseno"},
      {"potencia", "txtNumReplicas=1", "txtResultados=y.csv", "--sin-datos", "--resumen-csv", "x.csv.diseno"},
      {"potencia", "txtNumReplicas=1", "txtResultados=x.csv.diseno", "--sin-datos"},
      {"potencia", "txtNumReplicas=1", "txtResultados=x.csv", "--sin-datos"},
  };
  for (const auto& words : others) {
    SCOPED_TRACE(words.back());
    const auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("está en uso por otra simulación"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "x.csv.diseno"), design);
  }
  endProcess(study);
}

// A design, or a summary CSV, that fills its disk leaves the earlier one
// whole: it is written aside and then put in place.
TEST(FilesKept, ADesignOrSummaryOnAFullDiskLeavesTheEarlierOneWhole) {
  TempDir dir;
  SmallDisk disk(dir, "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs (needs root)";
  ASSERT_EQ(runLote(with(kStudy, {"txtResultados=small/r.csv", "--resumen-csv", "small/s.csv"}), dir.path()).status, 0);
  const std::string design = readFile(dir / "small" / "r.csv.diseno");
  const std::string csv = readFile(dir / "small" / "s.csv");
  writeFile(dir / "small" / "g.diseno", design);
  disk.fill();
  for (const auto& words :
       {std::vector<std::string>{"modelo-general", "txtNumCasos=9", "--controles", "--guardar-diseno",
                                 "small/g.diseno"},
        std::vector<std::string>{"resumen-potencia", "small/r.csv", "txtNivel=0,2", "--resumen-csv", "small/s.csv"},
        with(kStudy, {"txtNumCasos=9", "txtResultados=small/r.csv", "--sin-datos"})}) {
    SCOPED_TRACE(words.back());
    const auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Disco lleno"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir / "small" / "g.diseno"), design);
    EXPECT_EQ(readFile(dir / "small" / "r.csv.diseno"), design);
    EXPECT_EQ(readFile(dir / "small" / "s.csv"), csv);
  }
  // Nothing is left aside.
  for (const auto& e : fs::directory_iterator(dir / "small"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Data and results on one disk that fills up: the results file keeps its
// header and the rows of whole replicates, and each file that the full disk
// cut short is named (which one meets it first, and whether the other meets
// it at all, is up to the threads).
TEST(FilesKept, DataAndResultsOnAFullDiskKeepTheResultsWholeAndNameBoth) {
  TempDir dir;
  SmallDisk disk(dir, "size=200k");
  if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs (needs root)";
  const auto r = runLote({"potencia", "--semilla", "4", "txtNumReplicas=400", "txtNumCasos=20", "txtNumVisitas=4",
                          "txtBaseDatos=small/d.txt", "txtResultados=small/r.csv"},
                         dir.path());
  EXPECT_EQ(r.status, 1);
  const bool data = r.err.find("Disco lleno: 'small/d.txt'") != std::string::npos;
  const bool named = r.err.find("Disco lleno: 'small/r.csv'") != std::string::npos;
  EXPECT_TRUE(data || named) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), (data ? 1 : 0) + (named ? 1 : 0)) << r.err;
  EXPECT_TRUE(readFile(dir / "small" / "d.txt").ends_with("\r\n"));
  const std::string results = readFile(dir / "small" / "r.csv");
  // The data may fill the disk before the results' header reaches it: then
  // the results file is empty, and named.
  if (results.empty()) {
    EXPECT_TRUE(named) << r.err;
    return;
  }
  ASSERT_TRUE(results.starts_with("replica,grupo,")) << results.size();
  std::istringstream in(results);
  const std::vector<PowerResultRow> rows = readPowerResults(in);
  EXPECT_EQ(rows.size() % 4, 0u);
}

// A curve that fills its disk keeps whole sizes: each size with the rows of
// all its comparisons.
TEST(FilesKept, ACurveOnAFullDiskKeepsWholeSizes) {
  TempDir dir;
  const std::vector<std::string> curve = {"tamano-muestral", "--semilla", "1", "txtNumReplicas=2",
                                          "txtTamanos=4; 5; 6; 7; 8; 9; 10; 11; 12; 13; 14; 15; 16; 17; 18; 19; 20"};
  ASSERT_EQ(runLote(with(curve, {"txtCurva=c.csv"}), dir.path()).status, 0);
  const std::string all = readFile(dir / "c.csv");
  ASSERT_GT(all.size(), 4096u);
  SmallDisk disk(dir, "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs (needs root)";
  // Room for the design beside the curve (two pages) and one page of it.
  writeFile(dir / "small" / "hueco", std::string(3 * 4096, 'x'));
  disk.fill();
  fs::remove(dir / "small" / "hueco");
  const auto r = runLote(with(curve, {"txtCurva=small/c.csv"}), dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Disco lleno"), std::string::npos) << r.err;
  const std::string cut = readFile(dir / "small" / "c.csv");
  ASSERT_TRUE(cut.starts_with("tamano,grupo,")) << cut;
  EXPECT_TRUE(all.starts_with(cut));
  EXPECT_LT(cut.size(), all.size());
  EXPECT_EQ((crlfLines(cut).size() - 1) % 4, 0u) << cut;
}

// A second Ctrl-C ends the run at once, as a kill does; the rows of every
// replicate fitted until then are in the results file, whole.
TEST(FilesKept, ARunEndedAtOnceKeepsTheRowsFitted) {
  for (const bool twice : {true, false}) {
    SCOPED_TRACE(twice ? "Ctrl-C twice" : "SIGKILL");
    TempDir dir;
    testing::LoteProcess study = testing::startLote(kLongStudy, dir.path());
    const bool started = testing::waitForBytes(dir / "x.txt", 40 << 20, 120);
    if (!started) endProcess(study);
    ASSERT_TRUE(started);
    if (twice) {
      kill(study.pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      kill(study.pid, SIGINT);
    } else {
      kill(study.pid, SIGKILL);
    }
    const testing::ProcessResult r = testing::finishLote(study);
    EXPECT_EQ(r.status, twice ? 130 : 137) << r.err;
    const std::string results = readFile(dir / "x.csv");
    ASSERT_TRUE(results.starts_with("replica,grupo,")) << results.size();
    ASSERT_TRUE(results.ends_with("\r\n"));
    std::istringstream in(results);
    const std::vector<PowerResultRow> rows = readPowerResults(in);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.size() % 4, 0u);
    EXPECT_EQ(rows.back().replicate, static_cast<long>(rows.size() / 4));
  }
}

// A study certain to fit nothing fails before it takes any file: every
// earlier file keeps its bytes. What only some draws would spoil runs.
TEST(FilesKept, AStudyCertainToFitNothingLeavesEveryFileAsItWas) {
  const std::vector<std::pair<std::string, std::string>> earlier = {
      {"Simulacion.txt", "DATOS ANTERIORES\r\n"},
      {"Potencia.csv", "RESULTADOS ANTERIORES\r\n"},
      {"Potencia.csv.diseno", "DISEÑO ANTERIOR\r\n"},
      {"CurvaPotencia.csv", "CURVA ANTERIOR\r\n"},
      {"CurvaPotencia.csv.diseno", "DISEÑO ANTERIOR\r\n"}};
  struct Case {
    std::vector<std::string> words;
    const char* says;
  };
  const Case cases[] = {
      {{"potencia", "txtNumCasos=1"}, "cada grupo tiene un solo paciente"},
      {{"potencia", "txtNumCasos=1", "optAnalisis(2)=1"}, "cada grupo tiene un solo paciente"},
      {{"potencia", "txtNumVisitas=1"}, "hay una sola visita (V0, txtNumVisitas)"},
      {{"potencia", "txtNumVisitas=0", "optAnalisis(2)=1"}, "no hay visitas"},
      {{"potencia", "txtAbandonoGrupo(2)=100"}, "el grupo 2 no tendrá ningún dato"},
      {{"potencia", "txtAbanonosGenerales=100", "optAnalisis(2)=1"}, "el grupo 1 no tendrá ningún dato"},
      {{"potencia", "chkAbandonoDefinitivo=1", "txtAbandonoVisita(1)=100"}, "el grupo 1 solo tendrá datos en V0"},
      {{"potencia", "chkAbandonoDefinitivo=1", "txtAbandonoGrupo(3)=100"}, "el grupo 3 solo tendrá datos en V0"},
      {{"potencia", "txtAbandonoGrupo(2)=100", "txtAbandonoVisita(1)=10"}, "el grupo 2 solo tendrá datos en V1"},
      {{"potencia", "txtAbandonoGrupo(2)=100", "txtAbandonoVisita(1)=10", "optAnalisis(2)=1"},
       "el grupo 2 no tendrá datos en V0 (un 100 % de abandonos), donde los otros grupos los tienen"},
      {{"tamano-muestral", "txtAbanonosGenerales=100"}, "el grupo 1 no tendrá ningún dato"},
      {{"tamano-muestral", "txtNumVisitas=1"}, "hay una sola visita"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    TempDir dir;
    for (const auto& [name, bytes] : earlier) writeFile(dir / name, bytes);
    const auto r = runLote(with(c.words, {"--semilla", "1", "txtNumReplicas=3", "txtTamanos=5; 10"}), dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    for (const auto& [name, bytes] : earlier) EXPECT_EQ(readFile(dir / name), bytes) << name;
  }
  // A visit without data in every group, one group of one patient, the MMRM
  // at V0 alone: the fits can be made.
  for (const auto& words : {std::vector<std::string>{"potencia", "txtAbandonoVisita(2)=100", "optAnalisis(2)=1"},
                            std::vector<std::string>{"potencia", "txtNumVisitas=1", "optAnalisis(2)=1"},
                            std::vector<std::string>{"potencia", "chkNumPac=0", "txtNumGrupos=2",
                                                     "txtNumPacGrupo(0)=10", "txtNumPacGrupo(1)=1"},
                            std::vector<std::string>{"potencia", "txtAbandonoGrupo(2)=100", "txtAbandonoVisita(1)=10",
                                                     "txtAbandonoVisita(2)=10"}}) {
    SCOPED_TRACE(words.back());
    TempDir dir;
    const auto r = runLote(with(words, {"--semilla", "1", "txtNumReplicas=3"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// A device has no folder for the design beside it: refused before any file
// is touched (no /dev/null.diseno).
TEST(FilesKept, NoDesignGoesBesideADevice) {
  TempDir dir;
  writeFile(dir / "Simulacion.txt", "DATOS ANTERIORES\r\n");
  const bool before = fs::exists("/dev/null.diseno");
  for (const auto& words :
       {std::vector<std::string>{"potencia", "txtNumReplicas=2", "txtResultados=/dev/null"},
        std::vector<std::string>{"tamano-muestral", "txtNumReplicas=2", "txtTamanos=4", "txtCurva=/dev/null"}}) {
    SCOPED_TRACE(words.front());
    const auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("'/dev/null' (" + words.back().substr(0, words.back().find('=')) +
                         ") es un dispositivo: no hay carpeta donde escribir su diseño ('/dev/null.diseno')"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(dir / "Simulacion.txt"), "DATOS ANTERIORES\r\n");
    if (!before && fs::exists("/dev/null.diseno")) {
      ADD_FAILURE() << "/dev/null.diseno";
      fs::remove("/dev/null.diseno");
    }
  }
}

// A design that names the files a run writes sends them anywhere: the
// batch command says each of them, with its whole path, before it runs.
TEST(FilesKept, TheFilesADesignNamesAreSaidBeforeTheRun) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  writeFile(dir / "sub" / "d.diseno",
            "SimEnsayo 1.0 diseño Form2\r\ntxtNumReplicas=1\r\ntxtBaseDatos=../fuera.txt\r\n");
  const auto r = runLote({"modelo-general", "--diseno", "sub/d.diseno"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string whole = (fs::absolute(dir.path()).lexically_normal().parent_path() / "fuera.txt").string();
  EXPECT_EQ(r.err, "simensayo-lote: escribe el fichero de datos (txtBaseDatos): " + whole + " (del diseño)\n");
  EXPECT_TRUE(fs::exists(whole));
  fs::remove(whole);
  // Named on the command line, nothing is said.
  const auto named = runLote({"modelo-general", "--diseno", "sub/d.diseno", "txtBaseDatos=aqui.txt"}, dir.path());
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "");
}

// A design file that waits to be read or written (a FIFO) ends with Ctrl-C
// as a run does.
TEST(FilesKept, CtrlCOnADesignFifoIsAnInterruption) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* option : {"--diseno", "--guardar-diseno"}) {
    SCOPED_TRACE(option);
    testing::LoteProcess p = testing::startLote({"modelo-general", option, "fifo"}, dir.path());
    for (int i = 0; i < 1000 && procText(p.pid, "wchan") != "wait_for_partner"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(p.pid, SIGINT);
    for (int i = 0; i < 500 && procText(p.pid, "stat").find(") Z ") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(p.pid, SIGKILL);
    const testing::ProcessResult r = testing::finishLote(p);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("ejecución interrumpida (SIGINT)"), std::string::npos) << r.err;
  }
}

// A file whose folder goes away while the run writes it has lost its lines:
// the run fails, naming it.
TEST(FilesKept, AnOutputFolderRemovedMidRunIsAFailure) {
  TempDir dir;
  fs::create_directories(dir / "sale");
  testing::LoteProcess study =
      testing::startLote({"potencia", "--semilla", "1", "txtNumReplicas=3000", "txtNumCasos=200",
                          "txtResultados=sale/r.csv", "txtBaseDatos=sale/d.txt"},
                         dir.path());
  const bool started = testing::waitForBytes(dir / "sale" / "d.txt", 1 << 20, 60);
  fs::remove_all(dir / "sale");
  const testing::ProcessResult r = testing::finishLote(study);
  ASSERT_TRUE(started);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("'sale/d.txt' ya no está donde se escribía"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace simensayo
