#pragma once
// The batch order tamano-muestral: the power curve of the general-model
// window's design over txtTamanos and the smallest size whose power reaches
// txtPotenciaObjetivo (power/sample_size_study.h), its rows in txtCurva with
// the design beside it, and the table and the answer as its message. It
// takes --resumen-csv (the summary of the study at the answer's size).

#include "batch/command_line.h"
#include "common/run_environment.h"
#include "common/window_state.h"

namespace simensayo {

// Its table is powerTable() (power/power_study.h). REQUIRES: options.seed.
bool runSampleSize(WindowState& window, RunEnvironment& env, const CommandLine& options);

}  // namespace simensayo
