/*
 * Runs a study on behalf of a window and tells the window how it ended. runStudyFromWindow
 * resolves the file, obtains the seed and hands the study to the run machinery. Its
 * StudyRunOutcome carries the path, seed and texts that tellStudyEnd and the caller then use.
 * placeResultWindow shows the result and registers it with the window's status bar, which may be
 * missing and is tested for null before use.
 */
#include "ui/study_flow.h"

#include <QDir>
#include <QLineEdit>

#include "design/design_file.h"
#include "design/run_options.h"
#include "power/power_run.h"
#include "ui/design_menu.h"
#include "ui/program.h"
#include "ui/qt_screen.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"

namespace simensayo::ui {

// A missing or empty field gives an empty path, not the current folder's. Without a seed it
// returns early with `ran` still false.
StudyRunOutcome runStudyFromWindow(FormControls& controls, const StudyRun& study) {
  StudyRunOutcome out{false, {}, 0, {}, WindowState(controls.table())};
  const auto* box = qobject_cast<QLineEdit*>(controls.find(study.fileField));
  const QString file = box ? box->text() : QString();
  // In /home/u, "res/../p.txt" becomes "/home/u/p.txt"; an absolute path is only cleaned.
  out.path = file.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(file));
  WindowStatus* status = windowStatus(controls.form());
  if (status) status->clearMessage();

  const std::optional<uint64_t> seed = seedForRun(controls);
  if (!seed) return out;
  out.seed = *seed;
  RunCount count;
  count.heading = study.heading;
  count.unit = QStringLiteral("réplicas ajustadas");
  count.atMost = study.totalAtMost;
  CountingProgress progress(count, ProgressUnit::Replicates);
  WindowState& studied = out.studied;
  out.run = runCountingFromWindow(
      controls,
      [&](const WindowState& bound, RunEnvironment& env) {
        // `studied` refers to out.studied, so the outcome keeps the texts with independence
        // already forced, while `bound` stays as it was.
        studied = bound;
        // The study's patients are independent; its design says so.
        forceIndependentPatients(studied);
        // The design text gets the seed and decimal separator of this run, so that it describes
        // the run whose file it lies beside.
        RunOptions options;
        options.seed = *seed;
        options.decimal = env.regional.decimal;
        // A copy, because env belongs to the caller and just the progress receiver is replaced.
        RunEnvironment studyEnv = env;
        studyEnv.progress = &progress;
        // The design goes beside the study's file, taken and written with
        // it, as the batch order's does.
        return study.run(studied, studyEnv, *seed,
                         [&studied, options] { return designText(studied, options, kWindowDesignOrigin); });
      },
      count, *seed);
  // Set whatever the study's result: a cancelled study counts as run, and out.run tells how it
  // went.
  out.ran = true;
  return out;
}

QString designBesideStudy(const QString& path) { return toQString(designPathBeside(toText(path))); }

void tellStudyEnd(FormControls& controls, const StudyRunOutcome& outcome, bool interrupted, const QString& cancelled,
                  const QString& done) {
  WindowStatus* status = windowStatus(controls.form());
  if (interrupted) {
    if (status) status->showMessage(cancelled);
    if (outcome.run.interruptionHeld) machine().screen().showNotice(cancelled);
  } else if (status) {
    status->showFileWritten(done, outcome.path);
  }
}

void placeResultWindow(FormControls& controls, QWidget& result, bool opening) {
  // Centred before it is shown and on first opening, so a window the user has moved stays where it
  // is.
  if (opening) centreOnParent(result);
  result.show();
  result.raise();
  result.activateWindow();
  if (WindowStatus* status = windowStatus(controls.form())) status->setResultWindow(&result);
}

}  // namespace simensayo::ui
