#pragma once
// The power of a trial by visits: its run (marginal_model/run.h), exactly as
// it runs for its data file, with every replicate fitted by the chosen
// analysis as the run makes its lines, through the general model's study
// (power_run.h), and its truth from the typed means.

#include "common/run_environment.h"
#include "marginal_model/inputs.h"
#include "power/power_run.h"

namespace simensayo {

// Runs the study of the design `in` (readMarginalInputs); primaryVisit: the
// visit k of txtVisita(k) the MMRMs compare (their fits' visit k + 1:
// comparedVisit). As simulatePower.
bool simulateMarginalPower(const MarginalInputs& in, int primaryVisit, const PowerRunOptions& options,
                           RunEnvironment& env, PowerRunOutcome& outcome);

// Fails, naming txtVisitaPrincipal, where the analysis cannot compare the
// primary visit: the adjusted MMRM at the baseline.
void checkPrimaryVisit(const MarginalInputs& in, AnalysisModel model, int primaryVisit);

// The visit number (1 = V0) the fits of the model compare at for the
// primary visit k of txtVisita(k): k + 1, or 0 (their own) for the slopes.
int comparedVisit(AnalysisModel model, int primaryVisit);

}  // namespace simensayo
