#pragma once
// The power of a trial design: the general-model run, exactly as it runs for
// its data file, with every replicate fitted by the chosen analysis
// (analysis/analyses.h) as the run makes its lines. The study
// watches the run's lines (stream/line_observer.h), so the fits take the
// values the model computes, not the file's texts; a pool of threads fits
// the whole replicates (common/ordered_pool.h), and the result rows go to the
// results file in replicate order. A replicate's lines are kept only until
// it is fitted, and only a few replicates wait between the run and the fits.

#include <vector>

#include "analysis/analyses.h"
#include "analysis/power_results.h"
#include "common/run_environment.h"
#include "common/text.h"
#include "common/window_state.h"
#include "general_model/inputs.h"
#include "general_model/parameters.h"

namespace simensayo {

class LineObserver;  // stream/line_observer.h

struct PowerRunOptions {
  Text resultsPath;              // the results file (txtResultados)
  bool writeDataFile = true;     // false: the data file is not written at all
  unsigned fittingThreads = 0;   // 0: the cores the process may use
  std::vector<LineObserver*> observers;  // also told the run's lines, after the fits
  AnalysisChoice analysis;       // the model and df rule of every fit
};

struct PowerRunOutcome {
  std::vector<PowerResultRow> rows;  // in replicate order, as in the results file
  long replicatesFitted = 0;
  long replicatesExpected = 0;       // txtNumReplicas as the run rounds it, or its range's share
  bool started = false;              // the run reached its data file (and the results file)
};

// Runs the study of the design `in` (readGeneralModelInputs). True when the
// run and every fit ended and both files are complete. env.progress is told
// the replicates fitted (ProgressUnit::Replicates). A failure of the run
// shows the run's own message (a failure of a fit or of the results file,
// the same way) and keeps in the results file the rows of the replicates
// whose lines were whole: when the run was stopped from outside (see
// common/interruption.h), outcome holds them.
bool simulatePower(const GeneralModelInputs& in, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome);
// The same from the record.
bool simulatePower(const ParametrosModelGeneral& p, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome);

// A power study wants every patient of every group and replicate to be a new
// patient: the power run's window state gets chkEfectosIndependientes ticked,
// whatever was typed, once the window has that control. Call it on the state
// the run is bound from, and nowhere else.
void forceIndependentPatients(WindowState& window);

// txtNivel: the significance level, tolerant reading; fails with
// InvalidArgument outside (0, 1).
double significanceLevel(TextView nivel);

}  // namespace simensayo
