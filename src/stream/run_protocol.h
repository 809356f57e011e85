#pragma once
// The protocol of a run's files and observers, one for every model: the
// observers' check(), the run's files taken together (the data file, then
// each observer's: a bad name or a clash touches none), emptied at once or,
// where the texts make a failure certain before the first lines are whole,
// at the first byte; the observers' start(), the header and the lines; and
// on a failure, the files such a failure leaves as they were, or the data
// file closed with the lines made so far (a failure of its own on the way
// said too). The lines go through one LineWriter, on the run's helper
// threads where the source and the texts allow it.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

#include "common/cores.h"
#include "common/output_file.h"
#include "common/reading.h"
#include "common/run_environment.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "common/run_files.h"
#include "common/text.h"
#include "stream/line_observer.h"
#include "stream/line_writer.h"

namespace simensayo {

// Runs a model's lines into its files and observers. withFormat(use) calls
// use(the format object of the run's data file); lines(format, file) makes
// every line through it (file null: no data file, format NoDataFile).
// certain: the failures certain before the first lines (CertainFailures).
template <class WithFormat, class Lines>
void runToFiles(RunEnvironment& env, const RunOutputs& outputs, TextView dataFile, const CertainFailures& certain,
                WithFormat&& withFormat, Lines&& lines) {
  for (LineObserver* o : outputs.observers) o->check();
  RunFiles files(env.files);
  std::optional<TextFile> file;
  if (outputs.dataFile) file.emplace(files.take(dataFile, u"txtBaseDatos"));
  for (LineObserver* o : outputs.observers) o->takeFiles(files);
  if (certain.empty()) files.commit();
  try {
    for (LineObserver* o : outputs.observers) o->start();
    withFormat([&](const auto& format) {
      if (file) {
        format.writeHeader(*file);
        lines(format, &*file);
      } else {
        lines(NoDataFile{}, static_cast<TextFile*>(nullptr));
      }
    });
    if (file) file->close();
  } catch (const RunError& e) {
    if (certain.holds(e)) files.abandon();
    // The data file keeps the lines made so far; a failure of its own on
    // the way (the disk that filled up under another file) is said too.
    if (file && !files.abandoned()) try {
        file->close();
      } catch (const RunError& own) {
        if (own.description() != e.description()) env.screen.showMessage(runFailedMessage(own.description()));
      }
    throw;
  }
}

// The lines of a run through one writer: walk(writer) hands it every record
// in order; a failure of the walk still writes what was made before it.
// blocks: the lines may be made in blocks on helper threads (a replayable
// source and every field read); expectedLines: for the progress (0: not
// known).
template <class Maker, class Format, class Walk>
void writeRunLines(const Maker& maker, const Format& format, TextFile* file, RunEnvironment& env,
                   const RunOutputs& outputs, bool blocks, int64_t expectedLines, Walk&& walk) {
  LineTargets targets;
  targets.file = file;
  targets.observers = outputs.observers;
  targets.progress = env.progress;
  targets.expectedLines = expectedLines;
  unsigned helpers = blocks ? parallelLineHelpers() : 0;
  if (outputs.lineHelpers >= 0) helpers = std::min(helpers, static_cast<unsigned>(outputs.lineHelpers));
  LineWriter<Maker, Format> writer(maker, format, targets, env.random, blocks, helpers);
  try {
    walk(writer);
  } catch (...) {
    writer.finishAfter(std::current_exception());
  }
  writer.finish();
}

}  // namespace simensayo
