#pragma once
// The trial by visits' run: each patient of each group and replicate draws
// its own vector of values at the visits (multivariate normal: the group's
// means, the visits' SDs and the typed correlation) and its dropout (gone
// from a visit on, never at the baseline); one line per replicate, group,
// patient and visit goes to the data file in the general model's layouts.

#include "common/run_environment.h"
#include "common/window_state.h"
#include "marginal_model/inputs.h"
#include "stream/line_observer.h"

namespace simensayo {

// Runs a design already read (every field checked first: a refused text
// touches no file); its lines go to the data file and to outputs.observers.
bool simulateMarginalModel(const MarginalInputs& in, RunEnvironment& env, const RunOutputs& outputs = {});

// Reads the window and runs it; a failure is shown on env.screen.
bool mSimularModeloMarginal(const WindowState& window, RunEnvironment& env);

}  // namespace simensayo
