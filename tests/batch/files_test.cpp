// simensayo-lote against the real file system: what only a process shows
// (devices, signals, two runs at once, names as bytes, a disk that fills up).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;

constexpr char kHeader2[] = "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ";

std::string procText(int pid, const char* what) { return readFile("/proc/" + std::to_string(pid) + "/" + what); }

// Every line of a general-model file whole: two header lines, then lines of
// five fields.
void expectWholeGeneralModelLines(const std::string& bytes) {
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const std::vector<std::string> lines = crlfLines(bytes);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], kHeader2);
  for (size_t i = 2; i < lines.size(); ++i)
    ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), ' '), 4) << i << ": " << lines[i];
}

TEST(BatchFiles, HelpIntoAFullDeviceIsAFailure) {
  TempDir dir;
  const testing::ProcessResult r = testing::finishLote(testing::startLote({"--help"}, dir.path(), "/dev/full"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no se ha podido escribir la salida estándar"), std::string::npos) << r.err;
}

TEST(BatchFiles, ASignalEndsARunWaitingToOpenAFifo) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  testing::LoteProcess p =
      testing::startLote({"modelo-general", "--semilla", "1", "--decimal", ",", "txtBaseDatos=fifo"}, dir.path());
  // Waits until the open blocks (nobody reads the FIFO).
  for (int i = 0; i < 1000 && procText(p.pid, "wchan") != "wait_for_partner"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(p.pid, SIGTERM);
  // A run that goes on waiting is ended, so that the test fails instead of hanging.
  for (int i = 0; i < 500 && procText(p.pid, "stat").find(") Z ") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(p.pid, SIGKILL);
  const testing::ProcessResult r = testing::finishLote(p);
  EXPECT_EQ(r.status, 143) << r.err;
  EXPECT_NE(r.err.find("Se ha producido el error: Ejecución interrumpida"), std::string::npos) << r.err;
}

// Two runs on one data file: the second fails and the first one's file keeps
// only its own lines.
TEST(BatchFiles, ASecondRunOnAFileInUseFailsAndLeavesItToTheFirst) {
  TempDir dir;
  testing::LoteProcess first = testing::startLote(
      {"modelo-general", "--semilla", "1", "--decimal", ",", "chkNumPac=0", "chkVariacionPaciente=0", "txtNumGrupos=1",
       "txtNumPacGrupo(0)=32767", "txtNumReplicas=32767", "txtNumVisitas=10", "txtBaseDatos=d.txt"},
      dir.path());
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    std::error_code ec;
    started = std::filesystem::file_size(dir / "d.txt", ec) > (1 << 20) && !ec;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const testing::ProcessResult second =
      runLote({"modelo-general", "--semilla", "2", "--decimal", ",", "txtBaseDatos=d.txt"}, dir.path());
  const uintmax_t sizeAfterSecond = std::filesystem::file_size(dir / "d.txt");
  kill(first.pid, started ? SIGTERM : SIGKILL);
  const testing::ProcessResult r = testing::finishLote(first);
  ASSERT_TRUE(started) << "the first run wrote nothing within 30 s: " << r.err;

  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("Se ha producido el error: Permiso denegado: 'd.txt': el archivo está "
                            "en uso por otra simulación"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(r.status, 143) << r.err;
  const std::string bytes = readFile(dir / "d.txt");
  EXPECT_GE(bytes.size(), sizeAfterSecond);
  expectWholeGeneralModelLines(bytes);
  // The first run's lines alone: its replicate 1, patients in order.
  const std::vector<std::string> lines = crlfLines(bytes);
  for (size_t i = 2; i < std::min<size_t>(lines.size(), 50002); ++i)
    ASSERT_EQ(
        lines[i].rfind("1 " + std::to_string((i - 2) / 10 + 1) + " 1 " + std::to_string((i - 2) % 10 + 1) + " ", 0), 0u)
        << i << ": " << lines[i];
}

TEST(BatchFiles, NamesThatAreNotUtf8AreTheirOwnFiles) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir / "dir\xE9"));
  const auto a = runLote(
      {"modelo-general", "--semilla", "1", "--decimal", ",", "txtBaseDatos=a\xE9.txt", "txtAbanonosGenerales=10 \xE9"},
      dir.path());
  const auto b = runLote({"modelo-general", "--semilla", "2", "--decimal", ",", "txtBaseDatos=a\xE8.txt"}, dir.path());
  const auto s = runLote({"scripts", "--decimal", ",", "txtPath=dir\xE9/"}, dir.path());
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(s.status, 0) << s.err;
  const std::string fa = readFile(dir / "a\xE9.txt");
  const std::string fb = readFile(dir / "a\xE8.txt");
  EXPECT_NE(fa, fb);
  EXPECT_EQ(crlfLines(fa)[0],
            "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: "
            "% Abandonos: 10 ?");
  EXPECT_FALSE(std::filesystem::exists(dir / "a\xEF\xBF\xBD.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "dir\xE9" / "FuncioCondicio.vbs"));

  // A name with a line break fails before anything is created, as the
  // scripts' folder does.
  const auto lf = runLote({"modelo-general", "txtBaseDatos=a\nb.txt"}, dir.path());
  EXPECT_EQ(lf.status, 1);
  EXPECT_NE(lf.err.find("Nombre de archivo incorrecto"), std::string::npos) << lf.err;
  EXPECT_EQ(std::count(lf.err.begin(), lf.err.end(), '\n'), 1) << lf.err;
  // A name that is not UTF-8 shows as U+FFFD in the message.
  const auto missing = runLote({"modelo-general", "txtBaseDatos=no\xE9/x.txt"}, dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("'no\xEF\xBF\xBD/x.txt'"), std::string::npos) << missing.err;
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 3u);  // the two data files and the folder
}

// A real disk that fills up: the file keeps the header and whole lines, the
// same lines as on a disk with room. Needs root to mount a small tmpfs.
TEST(BatchFiles, AFullDiskLeavesTheWholeLinesBeforeIt) {
  TempDir dir;
  const std::filesystem::path small = dir / "small";
  std::filesystem::create_directory(small);
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small tmpfs (needs root)";
  const std::vector<std::string> run = {"modelo-general", "--semilla", "1", "--decimal", ",", "txtNumReplicas=200"};
  std::vector<std::string> onSmall = run, onRoomy = run;
  onSmall.push_back("txtBaseDatos=small/d.txt");
  onRoomy.push_back("txtBaseDatos=d.txt");
  const auto full = runLote(onSmall, dir.path());
  const std::string bytes = readFile(small / "d.txt");
  umount2(small.c_str(), MNT_DETACH);
  const auto roomy = runLote(onRoomy, dir.path());

  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("Disco lleno"), std::string::npos) << full.err;
  EXPECT_EQ(roomy.status, 0) << roomy.err;
  const std::string all = readFile(dir / "d.txt");
  ASSERT_GT(all.size(), 2 * bytes.size());
  EXPECT_GT(bytes.size(), 32768u);
  EXPECT_TRUE(bytes == testing::wholeLines(all.substr(0, bytes.size() + 1)));
  expectWholeGeneralModelLines(bytes);
}

}  // namespace
}  // namespace simensayo
