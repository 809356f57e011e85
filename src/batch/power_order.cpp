#include "batch/power_order.h"

#include <unistd.h>

#include "batch/designs.h"
#include "batch/orders.h"
#include "batch/point_reading.h"
#include "batch/summary_csv_file.h"
#include "batch/terminal_progress.h"
#include "common/run_failure.h"
#include "power/power_study.h"

namespace simensayo {

bool runPower(WindowState& window, RunEnvironment& env, const CommandLine& options) {
  TerminalProgress terminal("Potencia");
  PowerStudyOptions study;
  study.writeDataFile = !options.withoutData;
  PowerStudyResult result;
  // The design goes beside the results file, taken and written with it.
  const RunOptions design = runOptionsOf(options, env.regional);
  study.designBeside = [&] {
    return designText(typedWindow(window, options), design, designOrigin(*findOrder("potencia")));
  };
  RunEnvironment studyEnv = env;
  studyEnv.progress = isatty(STDERR_FILENO) ? &terminal : env.progress;
  // The study runs the very run of modelo-general on the same window state.
  const bool ok = runPowerStudy(window, studyEnv, study, result);
  if (!result.summarized || !options.summaryCsv) return ok;
  return runTrapped(env.screen, [&] { writeSummaryCsv(env.files, *options.summaryCsv, result.summary); }) && ok;
}

}  // namespace simensayo
