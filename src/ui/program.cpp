#include "ui/program.h"

#include <utility>

#include <QApplication>

#include "common/output_fields.h"
#include "common/regional_settings.h"

namespace simensayo::ui {
namespace {

std::function<void()>& programExit() {
  static std::function<void()> exit;
  return exit;
}

}  // namespace

Machine::Machine()
    : clock_(std::make_unique<SystemClock>()),
      random_(std::make_unique<UniformSource>(*clock_, UniformSource::unseededStart(*clock_))),
      generators_(std::make_unique<JacobiGeneratorFactory>(UniformSource::mix(clock_->ticks()))),
      regional_(regionalSettingsFromLocale()) {}

Machine::~Machine() = default;

RunEnvironment Machine::environment(OutputFields& outputs) {
  return RunEnvironment{screen_, outputs, *random_, *generators_, localFileSystem(), regional_};
}

void Machine::reseed(uint64_t seed) {
  auto clock = std::make_unique<SequenceClock>(seed * UniformSource::kGamma);
  random_ = std::make_unique<UniformSource>(*clock, UniformSource::mix(seed));
  clock_ = std::move(clock);
  generators_ = std::make_unique<JacobiGeneratorFactory>(UniformSource::mix(seed ^ 0xC0FFEE));
}

Machine& machine() {
  static Machine m;
  return m;
}

bool runFromWindow(FormControls& controls, const WindowRun& run) {
  WindowState state = controls.snapshot();
  WidgetOutputs outputs(controls, state);
  RunEnvironment env = machine().environment(outputs);
  return run(state, env);
}

void setProgramExit(std::function<void()> exit) { programExit() = std::move(exit); }

void endProgram() {
  QApplication::closeAllWindows();
  if (programExit())
    programExit()();
  else
    QCoreApplication::exit(0);
}

}  // namespace simensayo::ui
