#pragma once
// The power of a trial design: the general-model run, exactly as it runs for
// its data file, with every replicate fitted by the chosen analysis
// (analysis/analyses.h) as the run makes its lines. The study
// watches the run's lines (stream/line_observer.h), so the fits take the
// values the model computes, not the file's texts; a pool of threads fits
// the whole replicates (common/ordered_pool.h), and the result rows go to the
// results file in replicate order. A replicate's lines are kept only until
// it is fitted, and only a few replicates wait between the run and the fits.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/power_results.h"
#include "analysis/power_summary.h"
#include "common/run_environment.h"
#include "common/text.h"
#include "common/window_state.h"
#include "general_model/inputs.h"
#include "general_model/parameters.h"
#include "general_model/study_inputs.h"

namespace simensayo {

class LineObserver;      // stream/line_observer.h
struct RunOutputs;       // stream/line_observer.h
class ReplicateStreams;  // effects/replicate_streams.h

struct PowerRunOptions {
  Text resultsPath;                      // the results file (txtResultados)
  bool writeDataFile = true;             // false: the data file is not written at all
  unsigned fittingThreads = 0;           // 0: the cores the process may use
  std::vector<LineObserver*> observers;  // also told the run's lines, after the fits
  AnalysisChoice analysis;               // the model and df rule of every fit
  // The visit number (1 = V0) a model with a mean per visit compares the
  // groups at (analyseReplicate); 0: its own, the last.
  int comparedVisit = 0;
  double level = 0.05;  // of the summary's tests; REQUIRES 0 < level < 1
  // The text of the design to leave beside the results file
  // (designPathBeside), taken and written with the run's files; none: no
  // design.
  std::function<std::string()> designBeside;
  bool keepEstimates = false;  // outcome.estimates (a window's histograms)
  // What the replicates in flight (lines on their way to a fit, and the
  // fits' patients) may take: a study of large replicates fits fewer at
  // once, and never fewer than one.
  size_t replicateBytes = size_t{512} << 20;
};

struct PowerRunOutcome {
  // The rows, summed as they reached the results file (set once the run
  // reached its files).
  std::optional<PowerSummaryAccumulator> summary;
  // With keepEstimates: each comparison's finite estimates (fits that
  // converged), in replicate order.
  std::map<int, std::vector<double>> estimates;
  long replicatesFitted = 0;
  long replicatesExpected = 0;  // txtNumReplicas as the run rounds it, or its range's share
  bool started = false;         // the run reached its data file (and the results file)
  std::string firstFailure;     // the reason of the first fit that did not converge
};

// What a power study needs of a design, whichever model makes its lines:
// the general model's (GeneralModelInputs) or the trial by visits'
// (MarginalInputs). Each reading fails where the general model's study has
// always met it.
class StudyDesign {
 public:
  virtual ~StudyDesign() = default;
  // What the study cannot do whatever the draws (one group, a group
  // without patients, no replicate in the run's range, an analysis it
  // cannot make), and what every replicate's fit is certain to fail on;
  // the run has read its counts.
  // range: the replicates' own streams of a run of a range, or null.
  virtual void check(const AnalysisChoice& analysis, const ReplicateStreams* range) const = 0;
  // The replicates the run writes (its count, or its range's share); 0
  // when the count cannot be read.
  virtual long replicatesOfTheRun(const ReplicateStreams* range) const = 0;
  virtual int groups() const = 0;  // REQUIRES: read (check())
  // The time of visit v = 1 .. kVisitRows, NaN where it cannot be read;
  // checkTime(v) raises its failure.
  virtual double timeOrNaN(int visit) const = 0;
  virtual void checkTime(int visit) const = 0;
  // What the analysis estimates in each comparison (trueDifferences).
  virtual std::vector<double> truth(AnalysisModel model) const = 0;
  // The visit the analysis's comparisons are at, for the results file; 0
  // where it compares none or the design does not say it.
  virtual int primaryVisit(AnalysisModel /*model*/) const { return 0; }
  // What one replicate in flight takes, and its lines.
  virtual size_t replicateBytes() const = 0;
  virtual int64_t linesPerReplicate() const = 0;
  // The replicates' own streams of the run of env, or null.
  virtual ReplicateStreams* streams(const RunEnvironment& env) const = 0;
  // The run itself, its lines to outputs; false when it failed (shown).
  virtual bool run(RunEnvironment& env, const RunOutputs& outputs) const = 0;
};

// What one replicate in flight takes: its lines as the run made them, then
// on the fitting thread its patients with room for every visit.
size_t replicateBytesOf(int64_t linesPerReplicate, int64_t patientsPerReplicate);
// The replicates a run of count writes (its range's share of them).
long replicatesInRange(int32_t count, const ReplicateStreams* range);
// Fails, naming txtNumReplicas or --replicas, when that is none.
void checkReplicatesInRange(int32_t count, const ReplicateStreams* range);

// The study of a design, whatever its model.
bool simulatePower(const StudyDesign& design, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome);

// Runs the study of the design `in` (readGeneralModelInputs). True when the
// run and every fit ended, both files are complete and some replicate was
// fitted. env.progress is told the replicates fitted
// (ProgressUnit::Replicates). A study with nothing to fit or compare (one
// group, a group without patients, no replicate in its range) fails before
// any file is touched; one whose every fit failed fails at its end, saying
// why. A failure of the run shows the run's own message (a failure of a fit
// or of the results file, the same way) and keeps in the results file the
// rows of the whole replicates the run made, whatever became of its data
// file; a results file that fills up is cut back to its last whole
// replicate. When the run was stopped from outside (see
// common/interruption.h), outcome holds the rows' summary.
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

}  // namespace simensayo
