#include "batch/power_order.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/power_summary.h"
#include "batch/orders.h"
#include "common/interruption.h"
#include "common/run_failure.h"
#include "general_model/form2_controls.h"
#include "general_model/general_model_binding.h"
#include "general_model/slopes.h"
#include "power/power_run.h"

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

std::string summaryText(const PowerRunOutcome& outcome, double level, const WindowState& window) {
  int highest = 1;
  for (const PowerResultRow& r : outcome.rows) highest = std::max(highest, r.grupo);
  std::vector<Text> effects;
  for (int g = 0; g < kTreatmentRows; ++g) effects.push_back(window.text(elementName(u"txtEffectSize", g)));
  std::string table = formatPowerSummary(summarizePower(
      outcome.rows, level, trueSlopeDifferences(effects, window.text(u"txtVisita(1)"), highest)));
  if (!table.empty() && table.back() == '\n') table.pop_back();
  return table;
}

}  // namespace

const WindowTable& powerTable() {
  static const std::vector<ControlSpec> controls = [] {
    const WindowTable& form2 = form2Table();
    std::vector<ControlSpec> c(form2.controls.begin(), form2.controls.end());
    auto add = [&](const char16_t* name, const char16_t* text) {
      const bool has = std::any_of(c.begin(), c.end(), [&](const ControlSpec& s) { return TextView(s.name) == name; });
      if (!has) c.push_back({name, ControlKind::Text, text});
    };
    add(u"txtNivel", u"0,05");
    add(u"txtResultados", u"Potencia.csv");
    return c;
  }();
  static const WindowTable table{u"Form2", controls};
  return table;
}

bool runPower(WindowState& window, RunEnvironment& env, const CommandLine& options) {
  forceIndependentPatients(window);

  double level = 0;
  if (!runTrapped(env.screen, [&] { level = significanceLevel(window.text(u"txtNivel")); })) return false;

  TerminalProgress terminal;
  PowerRunOptions run;
  run.resultsPath = window.text(u"txtResultados");
  run.writeDataFile = !options.withoutData;
  run.progress = isatty(STDERR_FILENO) ? &terminal : nullptr;
  PowerRunOutcome outcome;
  // The study runs the very run of modelo-general on the same window state.
  const bool ok = mEstimarPotencia(bindGeneralModel(window), run, env, outcome,
                                   [&](RunEnvironment& e) { return runGeneralModel(window, e); });
  if (!ok && !(outcome.started && interruptionCause() != 0)) return false;
  const bool shown = runTrapped(env.screen, [&] {
    std::string text = summaryText(outcome, level, window);
    if (!ok)
      text = "Estudio interrumpido: " + std::to_string(outcome.replicatesFitted) + " de " +
             std::to_string(outcome.replicatesExpected) +
             " réplicas ajustadas; el fichero de resultados conserva sus filas\n" + text;
    env.screen.showMessage(fromUtf8(text));
  });
  return ok && shown;
}

}  // namespace simensayo
