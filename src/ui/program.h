#pragma once
// The machine as the windows' runs meet it: one screen, the program's one
// uniform random source on the system clock, the correlated-normal generator,
// the machine's files and the user's regional settings.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/output_fields.h"
#include "common/run_environment.h"
#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "numerics/random_source.h"
#include "ui/background_run.h"
#include "ui/form_controls.h"
#include "ui/qt_screen.h"
#include "ui/trial_plot.h"

namespace simensayo::ui {

class Machine {
 public:
  Machine();
  ~Machine();

  QtScreen& screen() { return screen_; }
  // The environment of one run whose output fields go to `outputs`.
  RunEnvironment environment(OutputFields& outputs);
  RunEnvironment environment(Screen& screen, OutputFields& outputs);

  // From here on every run draws from a sequence fixed by the seed, so that
  // two runs after the same reseed write the same files (tests).
  void reseed(uint64_t seed);
  // After a reseed, the streams that a run of independent patients takes
  // replicate by replicate, as the batch command's seeded runs do, so that the
  // same seed and texts give the same files; null before any reseed.
  std::unique_ptr<ReplicateStreams> replicateStreams();
  // Separators for the system's in place of the locale's (tests); the user's
  // choice in the status bar still applies over them.
  void setRegional(RegionalSettings regional);

 private:
  QtScreen screen_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<RandomSource> random_;
  std::unique_ptr<GeneratorFactory> generators_;
  std::optional<uint64_t> seed_;
  SequenceClock* seededClock_ = nullptr;   // clock_ after a reseed
  UniformSource* seededRandom_ = nullptr;  // random_ after a reseed
};

// The program's one machine.
Machine& machine();

// One run of a window: a snapshot of its widgets is bound and run on the real
// screen, and the output fields the run writes appear in the widgets at once.
// The run works on another thread while the windows paint and hold back the
// user's input; after a moment a progress box offers "Cancelar". Returns
// whether the run succeeded.
using WindowRun = std::function<bool(const WindowState& window, RunEnvironment& env)>;
// A failure that names the field it could not read names it by its caption,
// and the field has the focus once the message is dismissed. A run the user
// cancelled says so as information, not as a failure.
bool runFromWindow(FormControls& controls, const WindowRun& run);
// The same for a run that keeps a count of its work: the progress box shows
// it as a bar. The outcome says whether the user cancelled; the caller then
// tells what the cancel left (the run's interruption message is held back).
BackgroundOutcome runCountingFromWindow(FormControls& controls, const WindowRun& run,
                                        const RunCount& count);

// The same for a run that writes the data file named by txtBaseDatos: after a
// success the window's status bar says what was written, with the full path
// and the file's number of lines, and its first replicate can be plotted from
// the status bar. A cancelled run says, as information and in the status bar,
// how many whole lines the file keeps; its first replicate can be plotted
// once the file holds it whole.
bool runWritingDataFile(FormControls& controls, const WindowRun& run, DataFileKind kind);

// Whether the data file's last whole line belongs to replicate 2 or later, so
// that replicate 1, whose lines come first, is whole.
bool firstReplicateWhole(const QString& path);

// Ends the whole program at once: every window closes without a question, and
// every event loop, a modal dialog's included, is left.
void endProgram();
// What endProgram does once the windows are closed, in place of leaving the
// event loops (tests, whose own loop must go on).
void setProgramExit(std::function<void()> exit);

}  // namespace simensayo::ui
