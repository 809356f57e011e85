#pragma once
// The batch order resumen-potencia: the summary of a power study from one or
// more results files (the shards of a study, in any order). It starts from
// the general-model window's texts plus txtNivel, the significance level: the
// true slope differences come from txtEffectSize(g) and txtVisita(1) as the
// simulation derives them, so give it the texts the study was run with.

#include <span>
#include <string>

#include "common/run_environment.h"
#include "common/window_state.h"

namespace simensayo {

// Form2's controls, and txtNivel ("0,05") when Form2 has none.
const WindowTable& powerSummaryTable();

// Shows the summary table as its message; a failure (a file missing or not a
// results file, a level outside (0, 1)) is shown as the run's error.
bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files);

}  // namespace simensayo
