#ifndef _WIN32

#include <unistd.h>

#include <csignal>

#include "common/interruption.h"
#include "common/output_file.h"
#include "common/platform.h"

namespace simensayo {
namespace {

// The first request only sets the flag; the run stops at its next line. A
// second one ends the program at once, should a run not answer: the files
// being written are cut back to their whole lines and records, and the
// signal ends the program as it would without a handler.
extern "C" void onStopSignal(int signal) {
  if (interruptionCause() == 0) {
    requestInterruption(signal);
    return;
  }
  endOutputsAtOnce();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  // Delivered once the handler returns.
  raise(signal);
}

}  // namespace

std::vector<std::string> programWords(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void prepareProcess() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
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
