/*
 * Starts the simensayo-lote program as a child process in a given folder, waits for it and sorts
 * what it printed. startLote sends the child's streams to hidden files in that folder; finishLote
 * waits for the exit, reads those files and deletes them, so a folder serves one process at a
 * time. waitForBytes can be called between the two.
 */
#include "support/batch_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace simensayo::testing {
namespace {
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

LoteProcess startLote(const std::vector<std::string>& args, const std::filesystem::path& folder, const char* stdoutTo) {
  std::filesystem::path outPath = folder / ".lote-stdout";
  std::filesystem::path errPath = folder / ".lote-stderr";
  // Text still buffered here would be copied into the child by fork and could be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    FILE* o = freopen(stdoutTo ? stdoutTo : outPath.c_str(), "wb", stdout);
    FILE* e = freopen(errPath.c_str(), "wb", stderr);
    if (!o || !e) _exit(126);
    std::vector<char*> argv;
    std::string exe = SIMENSAYO_LOTE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // execv returns only when it failed; 127 tells this from 126, where the folder or the streams
    // could not be set up.
    _exit(127);
  }
  return {pid, folder};
}

ProcessResult finishLote(const LoteProcess& process) {
  std::filesystem::path outPath = process.folder / ".lote-stdout";
  std::filesystem::path errPath = process.folder / ".lote-stderr";
  int wstatus = 0;
  waitpid(process.pid, &wstatus, 0);
  ProcessResult r;
  // A process ended by signal 15 gives 128 + 15 = 143.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = slurp(outPath);
  // The warnings before a run go apart, so that what a run says stays
  // comparable on its own.
  const std::string all = slurp(errPath);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    // A last line without a newline is kept and ends the loop.
    end = end == std::string::npos ? all.size() : end + 1;
    const std::string line = all.substr(at, end - at);
    (line.rfind("simensayo-lote: aviso: ", 0) == 0 ? r.warnings : r.err) += line;
    at = end;
  }
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return r;
}

bool waitForBytes(const std::filesystem::path& file, uintmax_t bytes, int seconds) {
  for (int i = 0; i < 100 * seconds; ++i) {
    std::error_code ec;
    // On an error file_size returns the largest value, which would pass as reached, so ec must be
    // checked as well.
    if (std::filesystem::file_size(file, ec) >= bytes && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ProcessResult runLote(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  return finishLote(startLote(args, folder));
}

}  // namespace simensayo::testing
