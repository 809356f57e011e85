#pragma once
// A power study from a window's texts: the general-model run of Form2's
// controls plus txtNivel (the significance level) and txtResultados (the
// results file), always with independent patients, every replicate fitted,
// and the summary of the fits shown as the run's message. The batch order
// potencia and the general-model window's "Estimar potencia" both run it.

#include <functional>
#include <string>
#include <vector>

#include "analysis/power_summary.h"
#include "common/run_environment.h"
#include "common/window_state.h"
#include "power/power_run.h"
#include "stream/missing_value_counts.h"

namespace simensayo {

// Form2's controls, then txtNivel ("0,05") and txtResultados ("Potencia.csv")
// where Form2 has none, then the choice of the analysis (power/study_analysis.h)
// and the power curve's txtTamanos, txtPotenciaObjetivo and txtCurva.
const WindowTable& powerTable();
// The same for the trial by visits (FormVisitas): its controls, then the
// study's, the primary visit txtVisitaPrincipal ("": the last) and the
// curve's.
const WindowTable& marginalPowerTable();

struct PowerStudyOptions {
  bool writeDataFile = true;   // false: no data file (--sin-datos)
  bool showSummary = true;     // false: the summary is in the result only
  bool keepEstimates = false;  // the estimates per comparison in outcome (histograms)
  // The design to leave beside the results file (PowerRunOptions).
  std::function<std::string()> designBeside;
};

struct PowerStudyResult {
  PowerRunOutcome outcome;
  double level = 0.05;
  bool summarized = false;   // summary holds the rows of outcome
  bool interrupted = false;  // stopped from outside; the rows of the finished replicates kept
  PowerSummary summary;
  MissingValueCounts missing;   // the values the run left out, per group and visit
  bool monotone = false;        // the dropout is for good (the report of who left at each visit)
  std::vector<int> groupSizes;  // the patients of group g at g - 1
  std::string message;          // what was shown: powerStudyText with the run's decimal separator
};

// Ticks chkEfectosIndependientes on window, reads txtNivel and the analysis
// (optAnalisis, optGradosLibertad), runs the study
// with the general-model run of the window's texts (the run of
// modelo-general), and shows the summary as its message, the share of
// missing values per group and visit under it; env.progress is told the
// replicates fitted. Stopped from outside (see common/interruption.h)
// after the run reached its files, it keeps the rows of the replicates
// finished and shows their summary, which says the study was cut short,
// after the run's message. True when the whole study ended and its summary
// was shown.
bool runPowerStudy(WindowState& window, RunEnvironment& env, const PowerStudyOptions& options,
                   PowerStudyResult& result);

// What a study shows: the summary table, the values left out per group and
// visit under it (and, in the monotone mode, who left at each visit), the
// warning of powers from too few replicates (replicate_precision.h), after
// the note of a study cut short; numbers with the decimal separator given,
// no line break at the end. REQUIRES: result.summarized.
std::string powerStudyText(const PowerStudyResult& result, char decimal = '.');

// "Análisis: <the analysis>", then on a line of its own "Grados de
// libertad: <the rule>; 12 pacientes por grupo" (with unequal groups, "12,
// 15 y 20 pacientes por grupo"): what a picture of the study states under it.
std::string studyDesignNote(const PowerStudyResult& result);
// "Análisis: <the analysis>", then on a line of its own "Grados de
// libertad: <the rule>".
std::string analysisNote(const AnalysisChoice& analysis);

// The first line of the message of a study cut short, its counts grouped
// as the numbers of messages are under the decimal separator given.
std::string interruptedStudyNote(long fitted, long expected, char decimal = '.');

}  // namespace simensayo
