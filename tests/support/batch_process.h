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
  std::string err;
};

ProcessResult runLote(const std::vector<std::string>& args, const std::filesystem::path& folder);

}  // namespace simensayo::testing
