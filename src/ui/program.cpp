/*
 * Runs the windows' orders in the background and brings their outcome back to the status bar, the
 * seed field and the focus. The three kinds of run share runWindow and differ in their seed, their
 * counting and their data file. A run that writes data settles its seed and the overwriting
 * question first, and notes the file afterwards, so that another window asks before replacing it.
 * Function-local statics hold what lasts as long as the program: the machine, the replaceable
 * hooks and the files written.
 */
#include "ui/program.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <map>
#include <utility>

#include "common/output_fields.h"
#include "common/regional_settings.h"
#include "design/control_captions.h"
#include "design/run_options.h"
#include "ui/background_run.h"
#include "ui/design_menu.h"
#include "ui/field_captions.h"
#include "ui/program_settings.h"
#include "ui/reading_marks.h"
#include "ui/seed_field.h"
#include "ui/texts.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

// Empty until setProgramExit is called; endProgram then leaves through QCoreApplication.
std::function<void()>& programExit() {
  static std::function<void()> exit;
  return exit;
}

// While this is empty, mayOverwrite shows its own message box.
std::function<bool(const QString&)>& overwriteQuestion() {
  static std::function<bool(const QString&)> question;
  return question;
}

// The files the windows' runs wrote since the program started, with the
// window that wrote each.
std::map<QString, QString>& writtenFiles() {
  // Paths are compared as text, so callers pass them absolute and cleaned: "datos.csv" and
  // "/home/u/datos.csv" would be two entries for one file.
  static std::map<QString, QString> files;
  return files;
}

}  // namespace

// Called within each run, so the regional settings are those in force as it starts.
RunEnvironment Machine::environment(Screen& screen, OutputFields& outputs, RunSources& sources) {
  return RunEnvironment{screen,
                        outputs,
                        sources.random(),
                        sources.generators(),
                        localFileSystem(),
                        programSettings().regional(),
                        sources.replicates()};
}

// A fixed seed comes back on each call, so runs repeat their draws.
uint64_t Machine::newSeed() const { return fixedSeed_ ? *fixedSeed_ : drawSeed(); }

void Machine::setRegional(RegionalSettings regional) { programSettings().setSystemRegional(regional); }

Machine& machine() {
  static Machine m;
  return m;
}

namespace {

// How a run draws: from a seed (with the window's own independence of the
// patients, or independent whatever it says), or, for a run that draws
// nothing, from the clock.
struct Seeding {
  // Without a value, runWindow doesn't call showRunSeed either.
  std::optional<uint64_t> seed;
  bool independentPatients = false;
};

// The run works on a snapshot and not on the widgets. Its lambda refers to locals of this
// function, so runInBackground must return only after the run has ended. count and progress may be
// null.
BackgroundOutcome runWindow(FormControls& controls, const WindowRun& run, const QString& dataFile,
                            const Seeding& seeding, const RunCount* count = nullptr, RunProgress* progress = nullptr) {
  WindowState state = controls.snapshot();
  WidgetOutputs outputs(controls, state);
  QtScreen& screen = machine().screen();
  const QString window = controls.form()->objectName();
  // A window without the box (the trial by visits) always has patients of
  // their own, as its batch order does.
  const bool independent = seeding.independentPatients || !state.has(u"chkEfectosIndependientes") ||
                           state.state(u"chkEfectosIndependientes") == 1;
  // With the box present and unticked, Seeding{seed} gives false and Seeding{seed, true} gives
  // true.
  RunSources sources(seeding.seed, independent);
  // The screen is shared by all runs; a control left from an earlier failure would otherwise draw
  // the focus after this one.
  screen.clearFailedControl();
  screen.setFieldCaptions([window](const QString& control) { return fieldCaption(window, control); });
  const BackgroundOutcome outcome = runInBackground(
      controls.form(), dataFile, screen, outputs,
      [&](Screen& s, OutputFields& o) {
        RunEnvironment env = machine().environment(s, o, sources);
        env.progress = progress;
        return run(state, env);
      },
      count);
  // The captions belong to this window's fields, so they are taken away before another window uses
  // the screen.
  screen.setFieldCaptions({});
  // Shown after a failed or cancelled run too, so the same draws can be repeated.
  if (seeding.seed) showRunSeed(controls, *seeding.seed);
  if (!outcome.succeeded && !screen.failedControl().isEmpty()) {
    if (QWidget* field = controls.find(screen.failedControl())) field->setFocus(Qt::OtherFocusReason);
  }
  return outcome;
}

}  // namespace

bool runFromWindow(FormControls& controls, const WindowRun& run) {
  const BackgroundOutcome outcome = runWindow(controls, run, QString(), Seeding{});
  if (outcome.interruptionHeld) machine().screen().showNotice(QStringLiteral("Cancelado: la orden se ha interrumpido"));
  return outcome.succeeded;
}

// A typed seed wins. None typed and no problem means a new one; a problem is shown, its field gets
// the focus, and the empty result tells the caller to stop.
std::optional<uint64_t> seedForRun(FormControls& controls) {
  QString problem;
  if (const std::optional<uint64_t> typed = typedSeed(controls, &problem)) return typed;
  if (problem.isEmpty()) return machine().newSeed();
  QtScreen& screen = machine().screen();
  screen.showFailure(toText(problem), TextView());
  if (QWidget* field = controls.find(QStringLiteral("txtSemilla"))) field->setFocus(Qt::OtherFocusReason);
  return std::nullopt;
}

BackgroundOutcome runCountingFromWindow(FormControls& controls, const WindowRun& run, const RunCount& count,
                                        uint64_t seed) {
  return runWindow(controls, run, QString(), Seeding{seed, true}, &count);
}

// A wrong seed or a refused overwriting returns false before the status bar or the file is
// touched.
bool runWritingDataFile(FormControls& controls, const WindowRun& run, DataFileKind kind) {
  const std::optional<uint64_t> seed = seedForRun(controls);
  if (!seed) return false;
  // The run takes a relative path from the current folder, as this does.
  const auto* box = qobject_cast<QLineEdit*>(controls.find(QStringLiteral("txtBaseDatos")));
  const QString path =
      box && !box->text().isEmpty() ? QDir::cleanPath(QDir::current().absoluteFilePath(box->text())) : QString();
  if (!mayOverwrite(controls, path)) return false;
  WindowStatus* status = windowStatus(controls.form());
  if (status) status->clearMessage();
  // Taken before the run, so the design file and the plot describe what was run even if the fields
  // change later.
  const WindowState bound = controls.snapshot();
  const RegionalSettings regional = programSettings().regional();
  // Date and size are read out now, to tell afterwards a file the run touched from one it left
  // alone.
  const QFileInfo before(path);
  const bool existed = before.exists();
  const QDateTime modified = existed ? before.lastModified() : QDateTime();
  const qint64 size = existed ? before.size() : -1;
  RunCount count;
  count.heading = QStringLiteral("Simulando");
  count.unit = QStringLiteral("líneas");
  // The run reports to lines while runInBackground gets count, so the two must stay tied.
  CountingProgress lines(count, ProgressUnit::Lines);
  const BackgroundOutcome outcome = runWindow(controls, run, path, Seeding{seed}, &count, &lines);
  // Written, or touched by a run that stopped.
  if (const QFileInfo after(path);
      outcome.succeeded || (after.exists() && (!existed || after.lastModified() != modified || after.size() != size)))
    noteWrittenBy(controls, path);
  // Takes the status bar's text after a cancelled run, for the notice below to repeat; left empty,
  // the notice uses a general text.
  QString cancelled;
  const QString design =
      outcome.succeeded && !path.isEmpty() ? writeDesignBesideDataFile(controls, bound, *seed, regional) : QString();
  if (status && !path.isEmpty()) {
    // A run that failed without being cancelled gets no message here, and the status bar stays
    // cleared.
    if (outcome.succeeded) {
      status->showWritten(path, countLines(path));
      status->setPlottable(path, kind, bound, regional);
      noteSharedPatients(controls.form(), bound);
      if (!design.isEmpty()) status->appendNote(QStringLiteral("Diseño en %1").arg(design));
    } else if (outcome.cancelled) {
      // A run cancelled before it opened its file leaves the file as it was.
      const QFileInfo after(path);
      const bool untouched =
          after.exists() == existed && (!existed || (after.lastModified() == modified && after.size() == size));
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

void setOverwriteQuestion(std::function<bool(const QString&)> question) { overwriteQuestion() = std::move(question); }

// Asks only when a different window wrote the file in this session and it still exists. A window
// may rewrite its own file, and a file from before the session is replaced without a question.
bool mayOverwrite(FormControls& controls, const QString& path) {
  const auto it = writtenFiles().find(path);
  const QString window = controls.form()->objectName();
  if (path.isEmpty() || it == writtenFiles().end() || it->second == window || !QFileInfo::exists(path)) return true;
  const QString writer = toQString(windowDescription(toText(it->second)));
  const QString text = QStringLiteral("%1 lo escribió %2 en esta sesión.\n\n¿Sobrescribirlo?").arg(path, writer);
  if (overwriteQuestion()) return overwriteQuestion()(text);
  QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::NoButton, controls.form());
  box.setObjectName(QStringLiteral("dlgSobrescribir"));
  QPushButton* yes = box.addButton(QStringLiteral("Sobrescribir"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  // Enter and Escape both answer No, so overwriting takes a deliberate choice.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

// The latest writer replaces the earlier one.
void noteWrittenBy(FormControls& controls, const QString& path) {
  if (!path.isEmpty()) writtenFiles()[path] = controls.form()->objectName();
}

// Replicates are written in order, so a last whole line of replicate 2 or later proves the first
// one complete.
bool firstReplicateWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The last whole line is within the file's last few kilobytes.
  const qint64 tail = 4096;
  // For a file of 10000 bytes, reading starts at 5904.
  if (f.size() > tail) f.seek(f.size() - tail);
  QByteArray bytes = f.read(tail);
  // What follows the last line break may be half written, so it is ignored.
  const qsizetype end = bytes.lastIndexOf('\n');
  if (end < 0) return false;
  // In "1 a\n2 b\n2 c", end is 7 and the break before it is at 3, so start is 4 and the line is "2
  // b": true. With no earlier break, -1 + 1 gives 0.
  const qsizetype start = end > 0 ? bytes.lastIndexOf('\n', end - 1) + 1 : 0;
  if (start == 0 && f.size() > tail) return false;  // a line longer than the tail: no data line
  const QByteArray line = bytes.mid(start, end - start).trimmed();
  // The replicate is the line's first field, before a blank or a comma.
  qsizetype digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  // Turns down a heading, which has no leading digits, and a number such as "2.5".
  if (digits == 0 || (digits < line.size() && line[digits] != ' ' && line[digits] != ',')) return false;
  return line.left(digits).toLongLong() >= 2;
}

void setProgramExit(std::function<void()> exit) { programExit() = std::move(exit); }

static bool& ending() {
  static bool ending = false;
  return ending;
}

bool endingProgram() { return ending(); }

// Nothing closes unless the unsaved changes of all windows are settled.
void endProgram() {
  if (!settleAllUnsavedChanges()) return;
  // Raised only while the windows close, so code run by their closing can ask endingProgram(). It
  // is lowered again because the exit hook may leave the program running.
  ending() = true;
  QApplication::closeAllWindows();
  ending() = false;
  if (programExit()) programExit()();
  else QCoreApplication::exit(0);
}

}  // namespace simensayo::ui
