#include "ui/program.h"

#include <utility>

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "batch/system_environment.h"
#include "ui/field_captions.h"
#include "ui/program_settings.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

std::function<void()>& programExit() {
  static std::function<void()> exit;
  return exit;
}

}  // namespace

Machine::Machine()
    : clock_(std::make_unique<SystemClock>()),
      random_(std::make_unique<UniformSource>(*clock_)),
      generators_(std::make_unique<JacobiGeneratorFactory>(UniformSource::mix(clock_->ticks()))) {}

Machine::~Machine() = default;

RunEnvironment Machine::environment(OutputFields& outputs) {
  return RunEnvironment{screen_, outputs, *random_, *generators_, localFileSystem(),
                        programSettings().regional()};
}

void Machine::setRegional(RegionalSettings regional) { programSettings().setSystemRegional(regional); }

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
  QtScreen& screen = machine().screen();
  const QString window = controls.form()->objectName();
  screen.clearFailedControl();
  screen.setFieldCaptions([window](const QString& control) { return fieldCaption(window, control); });
  const bool ok = run(state, env);
  screen.setFieldCaptions({});
  if (!ok && !screen.failedControl().isEmpty()) {
    if (QWidget* field = controls.find(screen.failedControl())) field->setFocus(Qt::OtherFocusReason);
  }
  return ok;
}

bool runWritingDataFile(FormControls& controls, const WindowRun& run, DataFileKind kind) {
  // The run takes a relative path from the current folder, as this does.
  const auto* box = qobject_cast<QLineEdit*>(controls.find(QStringLiteral("txtBaseDatos")));
  const QString path = box && !box->text().isEmpty()
                           ? QDir::cleanPath(QDir::current().absoluteFilePath(box->text()))
                           : QString();
  WindowStatus* status = windowStatus(controls.form());
  if (status) status->clearMessage();
  const WindowState bound = controls.snapshot();
  const RegionalSettings regional = programSettings().regional();
  const bool ok = runFromWindow(controls, run);
  if (ok && status && !path.isEmpty()) {
    status->showWritten(path, countLines(path));
    status->setPlottable(path, kind, bound, regional);
  }
  return ok;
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
