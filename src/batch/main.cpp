// simensayo-lote: the windows' runs without windows, for scripted simulation
// studies. Exit 0 on success, 1 when the run fails, 2 for wrong words, 130 or
// 143 when Ctrl-C or SIGTERM stopped the run.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "common/interruption.h"

namespace {

// Only sets the flag; the run stops at its next line. SA_RESETHAND makes a
// second Ctrl-C end the program at once, should a run not answer.
extern "C" void onStopSignal(int signal) { simensayo::requestInterruption(signal); }

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed stdout pipe (| head) makes writes fail instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  installSignalHandlers();
  std::vector<std::string> words(argv + 1, argv + argc);
  return simensayo::runBatch(words, std::cout, std::cerr);
}
