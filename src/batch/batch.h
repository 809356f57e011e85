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

int runBatch(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace simensayo
