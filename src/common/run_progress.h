#pragma once
// How far a run has come, for a progress bar: a run tells what it has done
// of what it expects, in its own unit. The general-model and viral-load runs
// count the data lines made (each line written to the file, or handed on
// without one); a power study counts the replicates fitted.

#include <cstdint>

namespace simensayo {

enum class ProgressUnit {
  Lines,       // data lines made
  Replicates,  // replicates fitted
};

// Told from one thread at a time (not always the same one, nor the window's),
// as blocks of work end: at most a few thousand times in a run, and once
// more when all of it is done. done never goes back; expected is 0 while the
// run cannot know it (a count it has not read), and is the same on every
// call once known. A sink must not call into the run, and should only store
// what it is told (a window shows it from its own thread).
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  virtual void advanced(ProgressUnit unit, int64_t done, int64_t expected) = 0;
};

}  // namespace simensayo
