#ifndef _WIN32

#include <unistd.h>

#include <csignal>

#include "common/interruption.h"
#include "common/platform.h"

namespace simensayo {
namespace {

// Only sets the flag; the run stops at its next line. SA_RESETHAND makes a
// second Ctrl-C end the program at once, should a run not answer.
extern "C" void onStopSignal(int signal) { requestInterruption(signal); }

}  // namespace

std::vector<std::string> programWords(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void prepareProcess() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

std::filesystem::path systemPath(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::filesystem::path systemPath(TextView name) { return std::filesystem::path(systemBytes(name)); }

bool mayWrite(const std::filesystem::path& file, bool exists) {
  return ::access(file.c_str(), exists ? W_OK : W_OK | X_OK) == 0;
}

}  // namespace simensayo

#endif
