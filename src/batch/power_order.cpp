#include "batch/power_order.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "batch/designs.h"
#include "batch/orders.h"
#include "batch/summary_csv_file.h"
#include "common/run_failure.h"
#include "power/power_study.h"

namespace simensayo {
namespace {

// The replicates fitted so far, on one line of a terminal's stderr that is
// written over, a few times a second and once at the end.
class TerminalProgress final : public RunProgress {
 public:
  ~TerminalProgress() override {
    if (shown_) std::fputc('\n', stderr);
  }
  void advanced(ProgressUnit unit, int64_t done, int64_t expected) override {
    if (unit != ProgressUnit::Replicates) return;
    const long fitted = static_cast<long>(done);
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && fitted < expected && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rPotencia: %ld de %ld réplicas ajustadas", fitted, static_cast<long>(expected));
    std::fflush(stderr);
  }

 private:
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

}  // namespace

bool runPower(WindowState& window, RunEnvironment& env, const CommandLine& options) {
  TerminalProgress terminal;
  PowerStudyOptions study;
  study.writeDataFile = !options.withoutData;
  PowerStudyResult result;
  // The design goes beside the results file, taken and written with it.
  const RunOptions design = runOptionsOf(options, env.regional);
  study.designBeside = [&] { return designText(window, design, designOrigin(*findOrder("potencia"))); };
  RunEnvironment studyEnv = env;
  studyEnv.progress = isatty(STDERR_FILENO) ? &terminal : env.progress;
  // The study runs the very run of modelo-general on the same window state.
  const bool ok = runPowerStudy(window, studyEnv, study, result);
  if (!result.summarized || !options.summaryCsv) return ok;
  return runTrapped(env.screen, [&] { writeSummaryCsv(env.files, *options.summaryCsv, result.summary); }) && ok;
}

}  // namespace simensayo
