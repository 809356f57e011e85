#include "batch/sample_size_order.h"

#include <unistd.h>

#include "batch/designs.h"
#include "batch/orders.h"
#include "batch/point_reading.h"
#include "batch/summary_csv_file.h"
#include "batch/terminal_progress.h"
#include "common/run_failure.h"
#include "power/sample_size_study.h"

namespace simensayo {

bool runSampleSize(WindowState& window, RunEnvironment& env, const CommandLine& options) {
  TerminalProgress terminal("Curva de potencia");
  SampleSizeOptions curve;
  // The design goes beside the curve, taken and written with it: with it the
  // curve is drawn again byte for byte.
  const RunOptions design = runOptionsOf(options, env.regional);
  curve.designBeside = [&] {
    return designText(typedWindow(window, options), design, designOrigin(*findOrder("tamano-muestral")));
  };
  RunEnvironment curveEnv = env;
  curveEnv.progress = isatty(STDERR_FILENO) ? &terminal : env.progress;
  SampleSizeResult result;
  const bool ok = runSampleSizeStudy(window, curveEnv, options.seed.value_or(0), curve, result);
  // Only a curve that ended has a summary at its answer.
  const PowerSummary* summary = result.answerSummary();
  if (!ok || !summary || !options.summaryCsv) return ok;
  return runTrapped(env.screen, [&] { writeSummaryCsv(env.files, *options.summaryCsv, *summary); }) && ok;
}

}  // namespace simensayo
