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
class TerminalProgress final : public PowerProgress {
 public:
  ~TerminalProgress() override {
    if (shown_) std::fputc('\n', stderr);
  }
  void fitted(long fitted, long expected) override {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && fitted < expected && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rPotencia: %ld de %ld réplicas ajustadas", fitted, expected);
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
  study.progress = isatty(STDERR_FILENO) ? &terminal : nullptr;
  PowerStudyResult result;
  // The design goes beside the results file as the study opens it.
  const RunOptions design = runOptionsOf(options, env.regional);
  DesignBesideOutput files(env.files, window.text(u"txtResultados"), window, design, designOrigin(*findOrder("potencia")));
  RunEnvironment studyEnv{env.screen, env.outputs, env.random, env.generators, files, env.regional, env.replicates};
  // The study runs the very run of modelo-general on the same window state.
  const bool ok = runPowerStudy(window, studyEnv, study,
                                [&](RunEnvironment& e) { return runGeneralModel(window, e); }, result);
  if (!result.summarized || !options.summaryCsv) return ok;
  return runTrapped(env.screen, [&] { writeSummaryCsv(env.files, *options.summaryCsv, result.summary); }) && ok;
}

}  // namespace simensayo
