#pragma once
// The batch order potencia: the general-model run from Form2's texts, with
// every replicate fitted, its result rows in txtResultados and the power
// summary as its message. It takes txtNivel (the significance level) and
// txtResultados besides Form2's controls, and --sin-datos (no data file).

#include "batch/command_line.h"
#include "common/run_environment.h"
#include "common/window_state.h"
#include "power/power_study.h"

namespace simensayo {

// Its table is powerTable() (power/power_study.h).

// Shows the summary as its message. Stopped from outside (Ctrl-C), it keeps
// the rows of the replicates finished and shows their summary, which says
// the study was cut short, after the run's message.
bool runPower(WindowState& window, RunEnvironment& env, const CommandLine& options);

}  // namespace simensayo
