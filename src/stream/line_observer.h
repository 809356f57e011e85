#pragma once
// What watches a run's lines as it makes them: a power study's fits, a plot.
// A run hands its lines to its observers in line order, block by block, and
// says where each replicate ends, whether or not it writes a data file; a
// data file read back through its format (stream/data_file_reader.h) is
// handed on the same way.

#include <span>
#include <vector>

#include "stream/data_line.h"

namespace simensayo {

class RunFiles;

// Called from one thread at a time (not always the same one, nor the run's
// own); anything may throw, which fails the run at that point: the data file
// then keeps the lines handed on so far.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  // The run has read what it needs before its lines: an observer may refuse
  // it here, before any file is taken (a study that has nothing to compare).
  virtual void check() {}
  // The run has taken its data file (or would have): an observer that
  // writes files of its own takes them here, so that a name that cannot be
  // taken, or one of the data file's, fails the run before any file is
  // emptied (common/run_files.h).
  virtual void takeFiles(RunFiles& files) { (void)files; }
  // Then the run writes its header: the observer starts (its files are
  // written once the run's are).
  virtual void start() {}
  // The next lines, in line order. The span is borrowed for the call only.
  virtual void lines(std::span<const DataLine> lines) = 0;
  // Every line of this replicate has come (the last in lines() before this
  // call). A replicate the run did not finish, or that has no line, is not
  // ended.
  virtual void replicateEnded(int replicate) { (void)replicate; }
};

// Where a run's lines go besides (or instead of) its data file.
struct RunOutputs {
  bool dataFile = true;                  // false: no data file is opened or written
  std::vector<LineObserver*> observers;  // told every line, in line order
  // At most this many helper threads make the lines (observers with costly
  // work of their own leave the cores to it); -1: as many as pay off.
  int lineHelpers = -1;
};

}  // namespace simensayo
