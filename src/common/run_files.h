#pragma once
// The output files of one run, taken together before any of them is
// emptied: a run takes each file it writes (its data file, a power study's
// results file and the design beside it), so that a name that cannot be
// opened, a file another run holds, or two names for one file fail the run
// while every file is as it was. Then the files are committed (emptied, and
// the whole ones written), at the latest at the first write to any of them;
// a run that fails before, on what its texts make certain, abandons them and
// leaves them untouched (a file it made is removed again).

#include <cstddef>
#include <memory>
#include <string>

#include "common/output_file.h"
#include "common/text.h"

namespace simensayo {

class RunFiles {
 public:
  // Borrows files for the life of this object and of the sinks it hands out.
  explicit RunFiles(FileSystem& files);
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Takes path, typed in control: a failure that another name would mend
  // names control (as openTypedPath does), and so does a path that names a
  // file taken before ("'./d.txt' (txtResultados) es el mismo archivo que
  // 'd.txt' (txtBaseDatos)"). The sink's bytes reach the file once the files
  // are committed (a sink closed before writes nothing); it may be used
  // from any one thread at a time.
  std::unique_ptr<OutputSink> take(TextView path, TextView control);
  // A file whose bytes are all known now (the design beside a results
  // file), written whole when the files are committed: aside, then in its
  // place (TakenFile::writeAside), so that it is whole or as it was, and
  // held while any sink of the run lives. what names it in a clash ("el
  // diseño"); its failures name control. A file taken before under control
  // that is a device (/dev/null) has no folder for it: refused.
  void takeWhole(TextView path, TextView control, TextView what, std::string bytes);

  // Empties every file taken, in order, and writes the whole ones; throws
  // RunError. Does nothing once done (or abandoned).
  void commit();
  // The run failed before anything was written: every file stays as it was
  // and later writes to the sinks go nowhere. Does nothing once committed.
  void abandon();
  bool abandoned() const;

 private:
  struct State;
  class Sink;
  std::shared_ptr<State> state_;
};

}  // namespace simensayo
