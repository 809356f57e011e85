#pragma once
// Runs the built simensayo-lote as a process, in a folder, and collects its
// exit status and both streams.

#include <filesystem>
#include <string>
#include <vector>

namespace simensayo::testing {

struct ProcessResult {
  int status = -1;  // exit code, or 128 + signal
  std::string out;
  std::string err;       // stderr without its warnings
  std::string warnings;  // the lines "simensayo-lote: aviso: ..." of stderr, in order
};

ProcessResult runLote(const std::vector<std::string>& args, const std::filesystem::path& folder);

// The same in two halves, for a test that acts on the process while it runs
// (sends it a signal).
struct LoteProcess {
  int pid = -1;
  std::filesystem::path folder;
};
// stdoutTo, when given, is where the process's stdout goes (a device such as
// /dev/full) instead of being collected.
LoteProcess startLote(const std::vector<std::string>& args, const std::filesystem::path& folder,
                      const char* stdoutTo = nullptr);
ProcessResult finishLote(const LoteProcess& process);

// Waits up to `seconds` for a running process's file to reach a size; whether
// it did.
bool waitForBytes(const std::filesystem::path& file, uintmax_t bytes, int seconds = 30);

}  // namespace simensayo::testing
