#pragma once
// The power of a trial design: the general-model run, exactly as it runs for
// its data file, with every replicate fitted by the mixed model of the
// slopes (analysis/mixed_model_fit.h) as its lines come out of the run. The
// run writes through a file system that passes the data file's bytes on to
// the real file (or to none) and to a reader that cuts them into replicates;
// a pool of threads fits the whole replicates, and the result rows go to the
// results file in replicate order. A replicate's lines stay in memory only
// until it is fitted, and the queue between the run and the fits is bounded.

#include <functional>
#include <span>
#include <vector>

#include "analysis/power_results.h"
#include "common/run_environment.h"
#include "common/text.h"
#include "common/window_state.h"
#include "general_model/parameters.h"

namespace simensayo {

// Told each time the rows of one more replicate have been written, from one
// thread at a time (not always the same one).
class PowerProgress {
 public:
  virtual ~PowerProgress() = default;
  // fitted replicates so far of the run's `expected`: its txtNumReplicas,
  // or the replicates of its range when it writes a range of them.
  virtual void fitted(long fitted, long expected) = 0;
};

struct PowerRunOptions {
  Text resultsPath;              // the results file (txtResultados)
  bool writeDataFile = true;     // false: the data file is not written at all
  PowerProgress* progress = nullptr;
  unsigned fittingThreads = 0;   // 0: the cores the process may use
};

struct PowerRunOutcome {
  std::vector<PowerResultRow> rows;  // in replicate order, as in the results file
  long replicatesFitted = 0;
  long replicatesExpected = 0;       // txtNumReplicas as the run rounds it, or its range's share
  bool started = false;              // the run reached its data file (and the results file)
};

// Runs the study: simulate(env) is the general-model run of p, the one its
// own order runs, given an environment whose files are the study's. True
// when the run and every fit ended and both files are complete. A failure of the run shows the run's own message (a failure of a
// fit or of the results file, the same way) and keeps in the results file
// the rows of the replicates whose lines were whole: when the run was
// stopped from outside (see common/interruption.h), outcome holds them.
bool mEstimarPotencia(const ParametrosModelGeneral& p, const PowerRunOptions& options,
                      RunEnvironment& env, PowerRunOutcome& outcome,
                      const std::function<bool(RunEnvironment&)>& simulate);
// The same with mSimularModelGeneral(p) as the run.
bool mEstimarPotencia(const ParametrosModelGeneral& p, const PowerRunOptions& options,
                      RunEnvironment& env, PowerRunOutcome& outcome);

// A power study wants every patient of every group and replicate to be a new
// patient: the power run's window state gets chkEfectosIndependientes ticked,
// whatever was typed, once the window has that control. Call it on the state
// the run is bound from, and nowhere else.
void forceIndependentPatients(WindowState& window);

// txtNivel: the significance level, tolerant reading; fails with
// InvalidArgument outside (0, 1).
double significanceLevel(TextView nivel);

// The model's slope of group g minus that of group 1, g = 2..highestGroup,
// as the run derives the slopes: txtEffectSize(g - 1) over txtVisita(1).
std::vector<double> trueSlopeDifferences(std::span<const Text> effectSizes, TextView timeV1,
                                         int highestGroup);

}  // namespace simensayo
