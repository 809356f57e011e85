#pragma once
// The machine as the windows' runs meet it: one screen, the random streams
// of each run (from the run's seed, as the batch command's --semilla makes
// them), the machine's files and the user's regional settings.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/output_fields.h"
#include "common/run_environment.h"
#include "effects/run_sources.h"
#include "ui/background_run.h"
#include "ui/form_controls.h"
#include "ui/qt_screen.h"
#include "ui/trial_plot.h"

namespace simensayo::ui {

class Machine {
 public:
  QtScreen& screen() { return screen_; }
  // The environment of one run whose output fields go to `outputs`, drawing
  // from `sources`.
  RunEnvironment environment(Screen& screen, OutputFields& outputs, RunSources& sources);

  // The seed of a run whose window gives none: drawn as the batch command
  // draws one, or, after reseed(seed), that seed (tests); reseed(nullopt)
  // draws again.
  uint64_t newSeed() const;
  void reseed(std::optional<uint64_t> seed) { fixedSeed_ = seed; }
  // Separators for the system's in place of the locale's (tests); the user's
  // choice in the status bar still applies over them.
  void setRegional(RegionalSettings regional);

 private:
  QtScreen screen_;
  std::optional<uint64_t> fixedSeed_;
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
// cancelled says so as information, not as a failure. The run draws nothing
// (the scripts): it takes no seed.
bool runFromWindow(FormControls& controls, const WindowRun& run);

// The seed of the window's next run: the one typed in "Semilla", or a new
// one when it is empty. None when the field holds no seed: the window has
// said so and focused it, and nothing runs.
std::optional<uint64_t> seedForRun(FormControls& controls);

// A run that draws from `seed` (its patients independent whatever the window
// says, as a power study's) and keeps a count of its work: the progress box
// shows it as a bar. The outcome says whether the user cancelled; the caller
// then tells what the cancel left (the run's interruption message is held
// back). The seed stands beside the window's field after the run.
BackgroundOutcome runCountingFromWindow(FormControls& controls, const WindowRun& run, const RunCount& count,
                                        uint64_t seed);

// The same for a run that writes the data file named by txtBaseDatos, seeded
// by seedForRun and counting the file's lines: after a success the window's
// status bar says what was written, with the full path and the file's number
// of lines, its first replicate can be plotted from the status bar, and, when
// the window asks for it, the run's design goes beside the file. A cancelled run says, as information and in the status
// bar, how many whole lines the file keeps; its first replicate can be plotted once the file holds it whole.
bool runWritingDataFile(FormControls& controls, const WindowRun& run, DataFileKind kind);

// Files of the same name from two windows (both default to Simulacion.txt):
// before a run writes path, whether it may when another window of the
// program wrote it since the program started (asked; true at once
// otherwise), and, once written, which window did.
bool mayOverwrite(FormControls& controls, const QString& path);
void noteWrittenBy(FormControls& controls, const QString& path);
// Answers the question of overwriting in place of the user (tests): the
// handler gets its text. An empty handler puts the real box back.
void setOverwriteQuestion(std::function<bool(const QString& text)> question);

// Whether the data file's last whole line belongs to replicate 2 or later, so
// that replicate 1, whose lines come first, is whole.
bool firstReplicateWhole(const QString& path);

// Ends the whole program: once the unsaved changes of every window are saved
// or given up (design_menu.h; a "Cancelar" ends nothing), every window
// closes without another question, and every event loop, a modal dialog's
// included, is left.
void endProgram();
// Whether endProgram is closing the windows.
bool endingProgram();
// What endProgram does once the windows are closed, in place of leaving the
// event loops (tests, whose own loop must go on).
void setProgramExit(std::function<void()> exit);

}  // namespace simensayo::ui
