#pragma once
// The general-model run: simulates the replicates of a longitudinal trial with
// parallel groups under a linear mixed normal model and writes one line per
// replicate, group, patient and visit to the general-model data file.

#include "common/run_environment.h"
#include "common/run_failure.h"
#include "general_model/parameters.h"

namespace simensayo {

inline constexpr char16_t kSimulationDoneText[] = u"Se ha generado correctamente la simulación";

// Shows the hourglass for its length; writes txtFijaVisita through
// env.outputs; in the Form3 variant shows the success message once the file is
// complete. A failure is shown as "Se ha producido el error" with its
// description and leaves the file with the lines written before it.
// Returns whether the run succeeded.
bool mSimularModelGeneral(const ParametrosModelGeneral& p, RunEnvironment& env);

}  // namespace simensayo
