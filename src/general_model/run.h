#pragma once
// The general-model run: simulates the replicates of a longitudinal trial with
// parallel groups under a linear mixed normal model and writes one line per
// replicate, group, patient and visit to the general-model data file.

#include "common/run_environment.h"
#include "common/run_failure.h"
#include "general_model/inputs.h"
#include "general_model/parameters.h"
#include "stream/line_observer.h"

namespace simensayo {

inline constexpr char16_t kSimulationDoneText[] = u"Se ha generado correctamente la simulación";

// Shows the hourglass for its length; writes txtFijaVisita through
// env.outputs; in the Form3 variant shows the success message once the file is
// complete. A failure is shown as "Se ha producido el error" with its
// description and leaves the file with the lines written before it.
// Returns whether the run succeeded.
bool mSimularModelGeneral(const ParametrosModelGeneral& p, RunEnvironment& env);

// The same run of a design already read (readGeneralModelInputs(p,
// env.regional)), its lines handed to outputs.observers as well as, or
// (without a data file) instead of, the data file. The observers start where
// the run opens its data file; env.progress is told the lines made.
bool simulateGeneralModel(const GeneralModelInputs& in, RunEnvironment& env, const RunOutputs& outputs);

}  // namespace simensayo
