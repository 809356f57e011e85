#pragma once
// The designs beside the results files that resumen-potencia reads:
// "<txtResultados>.diseno", which potencia leaves beside each file it writes
// (what the summary makes of them: power/shard_summary.h).

#include <optional>
#include <string>

#include "power/shard_summary.h"

namespace simensayo {

// The design beside a results file, or nothing when there is none. Throws
// RunError naming the design, and its line, when a file is there that is not
// a design of the general-model window.
std::optional<ShardDesign> designBeside(const std::string& results);

// Whether path is a file (not a FIFO that waits) whose first line names
// the trial by visits' window.
bool isMarginalDesign(const std::string& path);

}  // namespace simensayo
