#pragma once
// The batch command as a function of its words and two streams, so that tests
// drive it without a process.

#include <ostream>
#include <string>
#include <vector>

#include "common/output_file.h"

namespace simensayo {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;
// A run stopped by a signal (see common/interruption.h) exits with 128 plus
// its number: 130 for Ctrl-C, 143 for SIGTERM.
inline constexpr int kExitSignalBase = 128;

int runBatch(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace simensayo
