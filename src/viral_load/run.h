#pragma once
// The viral-load example of the main window: three correlated random effects
// per patient drawn once, then one line per replicate, patient and visit of a
// two-group trial of log10 viral load written to the viral-load data file.

#include <cstddef>
#include <cstdint>

#include "common/run_environment.h"
#include "effects/matrix.h"
#include "stream/line_observer.h"
#include "viral_load/inputs.h"
#include "viral_load/parameters.h"

namespace simensayo {

// The button "Simular normales multivariantes y escribir fichero": the case
// count, the effects drawn once, then the data file written from them. Every failure, before the file is
// opened or while it is written, is shown as "Se ha producido el error" with
// its description; a failure before the file leaves it untouched. Returns
// whether the run succeeded.
bool simulateViralLoad(const ParametrosCargaViral& p, RunEnvironment& env);

// The same run of a design already read (readViralLoadInputs(p,
// env.regional)), its lines handed to outputs.observers as well as, or
// (without a data file) instead of, the data file; env.progress is told the
// lines made.
bool simulateViralLoad(const ViralLoadInputs& in, RunEnvironment& env, const RunOutputs& outputs);

}  // namespace simensayo
