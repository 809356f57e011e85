#pragma once
// A run on a worker thread while the windows keep painting. What the run asks
// of the screen (the pointer, a message box) and of the output fields reaches
// the widgets on the window thread, the run waiting meanwhile; user input to
// the windows is held back until the run ends, so nothing typed changes under
// it and no second run starts. A run that lasts longer than a moment shows a
// progress box with "Cancelar", which asks the run to stop at its next line.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "common/output_fields.h"
#include "common/run_progress.h"
#include "common/screen.h"

class QWidget;

namespace simensayo::ui {

struct BackgroundOutcome {
  bool succeeded = false;
  bool cancelled = false;  // the user pressed "Cancelar" before the run ended
  // The run's own failure message for its interruption was held back, so
  // that the caller tells of the cancel as what it is (showNotice).
  bool interruptionHeld = false;
};

// A count of its work that a run keeps as it goes (replicates fitted of the
// study's total, say), for the progress box to show a few times a second.
// The run only stores into it; nothing reaches the window thread per step.
struct RunCount {
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> total{0};  // 0 while unknown: the box shows the time only
  QString unit;                   // what is counted: "réplicas ajustadas"
  QString heading;                // the box's first words: "Potencia"
  // The total is the most the run may count (a search that may end sooner):
  // "de hasta 2.600", "quedan como mucho unos 3 min".
  bool atMost = false;
};

// What a run tells of its progress in one unit, stored into a count.
class CountingProgress final : public RunProgress {
 public:
  CountingProgress(RunCount& count, ProgressUnit unit) : count_(count), unit_(unit) {}
  void advanced(ProgressUnit unit, int64_t done, int64_t expected) override {
    if (unit != unit_) return;
    count_.total.store(expected, std::memory_order_relaxed);
    count_.done.store(done, std::memory_order_relaxed);
  }

 private:
  RunCount& count_;
  ProgressUnit unit_;
};

// body runs on the worker with screen and outputs that forward to the given
// ones on the window thread. watchedFile, when given, is the data file whose
// size the progress box shows; count, when given and known, is shown as a
// bar with the time left at the pace so far.
BackgroundOutcome runInBackground(QWidget* window, const QString& watchedFile, Screen& screen, OutputFields& outputs,
                                  const std::function<bool(Screen&, OutputFields&)>& body,
                                  const RunCount* count = nullptr);

// The progress box's text for `done` of `total` after `elapsedMs`:
// "Simulando: 1.234.567 de 285.798.401 líneas (0 %)\n12 s; quedan unos 46 min 3 s",
// the counts grouped by the runs' separator.
QString progressText(const RunCount& count, int64_t done, int64_t total, qint64 elapsedMs);

// How long a run goes before the progress box shows (tests shorten it).
void setProgressDelay(int milliseconds);

}  // namespace simensayo::ui
