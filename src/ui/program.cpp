#include "ui/program.h"

#include <utility>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "common/output_fields.h"
#include "common/regional_settings.h"
#include "ui/background_run.h"
#include "ui/field_captions.h"
#include "ui/program_settings.h"
#include "ui/reading_marks.h"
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
      random_(std::make_unique<UniformSource>(*clock_, UniformSource::unseededStart(*clock_))),
      generators_(std::make_unique<JacobiGeneratorFactory>(UniformSource::mix(clock_->ticks()))) {}

Machine::~Machine() = default;

RunEnvironment Machine::environment(OutputFields& outputs) { return environment(screen_, outputs); }

RunEnvironment Machine::environment(Screen& screen, OutputFields& outputs) {
  return RunEnvironment{screen, outputs, *random_, *generators_, localFileSystem(),
                        programSettings().regional()};
}

void Machine::setRegional(RegionalSettings regional) { programSettings().setSystemRegional(regional); }

void Machine::reseed(uint64_t seed) {
  auto clock = std::make_unique<SequenceClock>(seed * UniformSource::kGamma);
  auto random = std::make_unique<UniformSource>(*clock, UniformSource::mix(seed));
  seed_ = seed;
  seededClock_ = clock.get();
  seededRandom_ = random.get();
  random_ = std::move(random);
  clock_ = std::move(clock);
  generators_ = std::make_unique<JacobiGeneratorFactory>(UniformSource::mix(seed ^ 0xC0FFEE));
}

std::unique_ptr<ReplicateStreams> Machine::replicateStreams() {
  if (!seed_) return nullptr;
  return std::make_unique<ReplicateStreams>(*seed_, *seededRandom_, *seededClock_, ReplicateRange{});
}

Machine& machine() {
  static Machine m;
  return m;
}

namespace {

BackgroundOutcome runWindow(FormControls& controls, const WindowRun& run, const QString& dataFile,
                            const RunCount* count = nullptr) {
  WindowState state = controls.snapshot();
  WidgetOutputs outputs(controls, state);
  QtScreen& screen = machine().screen();
  const QString window = controls.form()->objectName();
  screen.clearFailedControl();
  screen.setFieldCaptions([window](const QString& control) { return fieldCaption(window, control); });
  const BackgroundOutcome outcome = runInBackground(
      controls.form(), dataFile, screen, outputs, [&](Screen& s, OutputFields& o) {
        RunEnvironment env = machine().environment(s, o);
        return run(state, env);
      },
      count);
  screen.setFieldCaptions({});
  if (!outcome.succeeded && !screen.failedControl().isEmpty()) {
    if (QWidget* field = controls.find(screen.failedControl())) field->setFocus(Qt::OtherFocusReason);
  }
  return outcome;
}

}  // namespace

bool runFromWindow(FormControls& controls, const WindowRun& run) {
  const BackgroundOutcome outcome = runWindow(controls, run, QString());
  if (outcome.interruptionHeld) machine().screen().showNotice(QStringLiteral("Cancelado: la orden se ha interrumpido"));
  return outcome.succeeded;
}

BackgroundOutcome runCountingFromWindow(FormControls& controls, const WindowRun& run,
                                        const RunCount& count) {
  return runWindow(controls, run, QString(), &count);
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
  const QFileInfo before(path);
  const bool existed = before.exists();
  const QDateTime modified = existed ? before.lastModified() : QDateTime();
  const qint64 size = existed ? before.size() : -1;
  const BackgroundOutcome outcome = runWindow(controls, run, path);
  QString cancelled;
  if (status && !path.isEmpty()) {
    if (outcome.succeeded) {
      status->showWritten(path, countLines(path));
      status->setPlottable(path, kind, bound, regional);
      noteSharedPatients(controls.form(), bound);
    } else if (outcome.cancelled) {
      // A run cancelled before it opened its file leaves the file as it was.
      const QFileInfo after(path);
      const bool untouched = after.exists() == existed &&
                             (!existed || (after.lastModified() == modified && after.size() == size));
      if (untouched) {
        status->showCancelledBeforeWriting(path, existed);
      } else {
        status->showCancelled(path, countLines(path));
        // The lines of replicate 1 come first: once a later replicate has
        // begun, the first one can be plotted.
        if (firstReplicateWhole(path)) status->setPlottable(path, kind, bound, regional);
      }
      cancelled = status->currentMessage();
    }
  }
  if (outcome.interruptionHeld)
    machine().screen().showNotice(cancelled.isEmpty() ? QStringLiteral("Cancelado: la orden se ha interrumpido")
                                                       : cancelled);
  return outcome.succeeded;
}

bool firstReplicateWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The last whole line is within the file's last few kilobytes.
  const qint64 tail = 4096;
  if (f.size() > tail) f.seek(f.size() - tail);
  QByteArray bytes = f.read(tail);
  const qsizetype end = bytes.lastIndexOf('\n');
  if (end < 0) return false;
  const qsizetype start = end > 0 ? bytes.lastIndexOf('\n', end - 1) + 1 : 0;
  if (start == 0 && f.size() > tail) return false;  // a line longer than the tail: no data line
  const QByteArray line = bytes.mid(start, end - start).trimmed();
  // The replicate is the line's first field, before a blank or a comma.
  qsizetype digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || (digits < line.size() && line[digits] != ' ' && line[digits] != ',')) return false;
  return line.left(digits).toLongLong() >= 2;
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
