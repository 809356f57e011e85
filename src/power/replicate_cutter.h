#pragma once
// Cuts the bytes of a general-model data file, as they arrive in blocks of
// any size (a line may be split between two blocks), into whole replicates:
// the header lines are skipped (two in the text form, one in the CSV form),
// and a replicate is whole once the first line of the next one arrives, or
// at the end of the file. Both forms start a data line with its replicate.

#include <cstddef>
#include <functional>
#include <string>

namespace simensayo {

struct ReplicateLines {
  long number = 0;     // the replicate field of its lines
  long firstLine = 0;  // the number of its first line in the file (1 is the first header line)
  std::string lines;   // its whole lines, as written
};

class ReplicateCutter {
 public:
  explicit ReplicateCutter(std::function<void(ReplicateLines&&)> onReplicate, long headerLines = 2)
      : onReplicate_(std::move(onReplicate)), headerLines_(headerLines) {}

  // The next bytes of the file. onReplicate runs here, on the caller's
  // thread, for every replicate these bytes complete.
  void feed(const char* data, size_t size);
  // The end of the file: hands on the replicate still open. A file that
  // was cut short (a run stopped halfway) is not finished: its last
  // replicate may lack lines.
  void finish();

 private:
  void line(const char* text, size_t size);

  std::function<void(ReplicateLines&&)> onReplicate_;
  long headerLines_;
  std::string partial_;  // the start of a line whose end has not arrived
  long lineNumber_ = 0;
  bool open_ = false;
  ReplicateLines current_;
};

}  // namespace simensayo
