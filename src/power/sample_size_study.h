#pragma once
// The sample-size search from a window's texts: the power curve of the
// general-model window's design (the power study of "Estimar potencia", with
// independent patients) over txtTamanos, the smallest size whose power
// reaches txtPotenciaObjetivo, the curve's CSV file in txtCurva, and the
// table and the answer as the run's message. The batch order tamano-muestral
// and the window's "Curva de potencia" both run it.

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/power_summary.h"
#include "common/run_environment.h"
#include "common/window_state.h"
#include "power/power_curve.h"

namespace simensayo {

struct SampleSizeOptions {
  bool showMessage = true;  // false: the table and the answer are in the result only
  unsigned threads = 0;     // 0: the cores the process may use
  // The design's text to write beside the curve's file (designPathBeside),
  // taken and written with it; none: no design.
  std::function<std::string()> designBeside;
};

struct SampleSizeResult {
  PowerCurve curve;
  double level = 0.05;
  double target = 0.8;
  bool drawn = false;        // the curve file was written, with the sizes in curve
  bool interrupted = false;  // stopped from outside; the finished sizes kept
  // The table and the answer line (after the interruption's note), then the
  // values left out at the answer's size.
  std::string message;

  // The summary of the study at the answer's size (the largest size when
  // none reaches the target); null before an answer.
  const PowerSummary* answerSummary() const;
};

// Ticks chkEfectosIndependientes on window, reads txtNivel,
// txtPotenciaObjetivo, txtTamanos, the analysis (power/study_analysis.h) and
// the design (a failure of any of them, or of a size's group sizes, before
// any file is opened), takes txtCurva and the design beside it through
// env.files (common/run_files.h), draws the curve from seed with txtNumReplicas
// replicates per size, writes the rows of every finished size and shows the
// message. env.progress is told the replicates fitted over all sizes.
// Stopped from outside, it keeps the rows of the finished sizes and says so
// in its message. True when the whole curve and its search ended.
bool runSampleSizeStudy(WindowState& window, RunEnvironment& env, uint64_t seed, const SampleSizeOptions& options,
                        SampleSizeResult& result);

}  // namespace simensayo
