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

}  // namespace simensayo
