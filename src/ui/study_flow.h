#pragma once
// The path both study commands of the general-model window take ("Estimar
// potencia", "Curva de potencia"): the file named by the window's field, a
// seed (typed or drawn), the run on the window's run thread with its
// patients independent and the progress box counting the replicates fitted,
// the design beside the study's file, then what the status bar and a notice
// say, and the result in its own window, made once and brought back.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "common/run_environment.h"
#include "common/window_state.h"
#include "ui/background_run.h"
#include "ui/form_controls.h"

namespace simensayo::ui {

struct StudyRun {
  QString fileField;         // the study's file: "txtResultados", "txtCurva"
  QString heading;           // the progress box's: "Potencia", "Curva de potencia"
  bool totalAtMost = false;  // the replicates expected are the most (RunCount::atMost)
  // The study of `studied` (the window's texts, its patients independent)
  // in env, whose progress counts the replicates fitted, drawing from seed;
  // `design` is the design's text to leave beside the study's file.
  std::function<bool(WindowState& studied, RunEnvironment& env, uint64_t seed,
                     const std::function<std::string()>& design)>
      run;
};

struct StudyRunOutcome {
  bool ran = false;  // false: no seed, nothing ran
  BackgroundOutcome run;
  uint64_t seed = 0;
  QString path;         // the study's file, with its full path
  WindowState studied;  // the texts the study ran on
};

StudyRunOutcome runStudyFromWindow(FormControls& controls, const StudyRun& study);

// The design a study leaves beside its file (the results, the curve), by
// its whole path when the file's is: what the status bar lists with it.
QString designBesideStudy(const QString& path);

// After the study: the status bar's message (a cancelled study's also as a
// notice, the cancel having held the run's own back); `done` goes with the
// path of the study's file so that it can be opened.
void tellStudyEnd(FormControls& controls, const StudyRunOutcome& outcome, bool interrupted, const QString& cancelled,
                  const QString& done);

// The result window, made as a child of the window when there is none (so
// that a modal window's result answers too; closed, it only hides and "Ver
// resultados" shows it again), filled by `fill`, shown and raised.
void placeResultWindow(FormControls& controls, QWidget& result, bool opening);

template <class Result>
Result* showStudyResult(FormControls& controls, QPointer<Result>& shown, const std::function<void(Result&)>& fill) {
  const bool opening = !shown;
  if (opening) shown = new Result(controls.form());
  fill(*shown);
  placeResultWindow(controls, *shown, opening);
  return shown;
}

}  // namespace simensayo::ui
