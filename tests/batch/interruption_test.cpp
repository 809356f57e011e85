// Ctrl-C, SIGTERM and a closed stdout pipe against a running simensayo-lote.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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
using testing::TempDir;

// A run that would take hours: 32,767 replicates of 32,767 patients.
const std::vector<std::string> kEndlessRun = {"modelo-general",
                                              "--semilla",
                                              "1",
                                              "--decimal",
                                              ",",
                                              "chkNumPac=0",
                                              "chkVariacionPaciente=0",
                                              "txtNumGrupos=1",
                                              "txtNumPacGrupo(0)=32767",
                                              "txtNumReplicas=32767",
                                              "txtNumVisitas=10"};

// The expected status is 128 plus the signal's number: SIGINT is 2, giving 130, and SIGTERM is 15,
// giving 143. The name is both the test's suffix and text looked for on stderr.
struct SignalCase {
  int signal;
  int status;
  const char* name;
};

class Interruption : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Interruption, ClosesTheFileWithWholeLinesAndExitsWith128PlusTheSignal) {
  TempDir dir;
  testing::LoteProcess p = testing::startLote(kEndlessRun, dir.path());
  // Two MiB (2 << 20 bytes) in the file show that the run is well into its data lines, so the
  // signal arrives while it is writing.
  const bool started = testing::waitForBytes(dir / "Simulacion.txt", 2 << 20);
  // A run that never got going is killed outright, since waiting for its normal end could take
  // hours. The assertion on started follows finishLote so that the child is collected before the
  // test returns.
  kill(p.pid, started ? GetParam().signal : SIGKILL);
  const testing::ProcessResult r = testing::finishLote(p);
  ASSERT_TRUE(started) << "the run wrote nothing within 30 s";

  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_NE(r.err.find("Se ha producido el error: Ejecución interrumpida"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::string("simensayo-lote: ejecución interrumpida (") + GetParam().name), std::string::npos)
      << r.err;
  const std::string bytes = readFile(dir / "Simulacion.txt");
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const std::vector<std::string> lines = crlfLines(bytes);
  ASSERT_GT(lines.size(), 1000u);
  EXPECT_EQ(lines[1], "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ");
  // Every line is whole: the last one is the line after the one before it.
  EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), ' '), 4) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Signals, Interruption,
                         ::testing::Values(SignalCase{SIGINT, 130, "SIGINT"}, SignalCase{SIGTERM, 143, "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second Ctrl-C soon after the first ends the program at once, also while
// the run empties its buffer into the file: the file still ends at its last
// whole line.
TEST(Interruption, ASecondSignalEndsAtOnceAtTheLastWholeLine) {
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    TempDir dir;
    testing::LoteProcess p = testing::startLote(kEndlessRun, dir.path());
    const bool started = testing::waitForBytes(dir / "Simulacion.txt", 2 << 20);
    kill(p.pid, started ? SIGINT : SIGKILL);
    std::this_thread::sleep_for(std::chrono::microseconds(700 * (trial % 4)));
    kill(p.pid, SIGINT);
    const testing::ProcessResult r = testing::finishLote(p);
    ASSERT_TRUE(started) << "the run wrote nothing within 30 s";
    EXPECT_EQ(r.status, 130) << r.err;
    const std::string bytes = readFile(dir / "Simulacion.txt");
    ASSERT_TRUE(bytes.ends_with("\r\n")) << bytes.size();
    const std::vector<std::string> lines = crlfLines(bytes);
    ASSERT_GT(lines.size(), 1000u);
    EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), ' '), 4) << lines.back();
  }
}

TEST(Interruption, BeforeTheFileIsOpenedLeavesItAsItWas) {
  // The generator's work for many cases comes before the file is opened.
  TempDir dir;
  testing::writeFile(dir / "Simulacion.txt", "anterior\r\n");
  // With zero groups the run fails even if the generator finishes before the signal, so both
  // outcomes, 130 and 1, must leave the old file alone.
  testing::LoteProcess p = testing::startLote({"modelo-general", "txtNumCasos=20000000", "txtNumGrupos=0"}, dir.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(p.pid, SIGINT);
  const testing::ProcessResult r = testing::finishLote(p);
  // A machine fast enough may finish first; then the run fails on its groups.
  if (r.status == 130) EXPECT_NE(r.err.find("Ejecución interrumpida"), std::string::npos) << r.err;
  else EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), "anterior\r\n");
}

TEST(Interruption, AClosedStdoutPipeIsAFailureNotASignal) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads
  // Text still buffered in the test's own stdout goes out now, before descriptor 1 points at the
  // broken pipe.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  // The child inherits the pipe as its stdout.
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leaves only through execv or _exit, so it runs none of the test program's exit
    // handlers. Codes 126 and 127 keep a failed chdir or execv apart from the expected 1.
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    std::string exe = SIMENSAYO_LOTE;
    char order[] = "simulacion";
    char list[] = "--controles";
    char* argv[] = {exe.data(), order, list, nullptr};
    execv(exe.c_str(), argv);
    _exit(127);
  }
  // The parent's stdout comes back before any assertion can print.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // SIGPIPE's default action would end the child by signal, so a normal exit is checked before its
  // code is read.
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  EXPECT_EQ(WEXITSTATUS(wstatus), 1);
}

}  // namespace
}  // namespace simensayo
