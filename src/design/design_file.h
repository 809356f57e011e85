#pragma once
// A design: every control of a window with its text or state, plus the run's
// options, as a small text file that a person can read and edit:
//
//   SimEnsayo 1.0 (3f2a9c1d0b7e) diseño Form2
//   # comments start with '#'; blank lines are skipped
//   --semilla=2026
//   --decimal=,
//   txtNumCasos=40
//   chkModelMixte=1
//
// The first line names the program's version and the window. Then one line
// per option (the batch command's words) and one CONTROL=TEXT line per
// control, with the batch command's names and texts: the text is everything
// after the first '=' up to the end of the line, as it stands. A text that a
// line cannot hold as it stands (a line break, a control character, a byte
// that is not UTF-8, a leading '"', a blank at either end) is written between
// double quotes with \\ \" \n \r \t \xNN escapes. Lines end with CR LF when
// written; LF alone is read too.
//
// Reading starts from the window's defaults: a control the file leaves out
// keeps its default.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/output_file.h"
#include "common/text.h"
#include "common/window_state.h"
#include "design/run_options.h"

namespace simensayo {

struct Design {
  WindowState window;  // the file's texts and states over the window's defaults
  RunOptions options;
};

// A file that is not a design of the window, or a line of it that cannot be
// taken. line() is 1 for the first line, 0 when no line is to blame. A
// control character of the file in the message (a NUL, a CR) is shown as
// \xNN, so that the message is whole and says what is there.
class DesignError : public std::runtime_error {
 public:
  DesignError(int line, const std::string& message) : std::runtime_error(shown(message)), line_(line) {}
  int line() const { return line_; }

 private:
  static std::string shown(const std::string& message);
  int line_;
};

// The first line's window name, without checking the rest.
// REQUIRES: nothing. Empty when the first line is not a design's.
std::string designWindow(std::string_view bytes);

// Reads a design of the window that `table` describes; table must name every
// control of that window (a control it lacks is refused). Throws DesignError.
Design readDesign(std::string_view bytes, const WindowTable& table);

// Reads the file at path (its bytes as given by the system); throws
// DesignError, with line 0 when the file cannot be read.
Design loadDesign(const std::string& path, const WindowTable& table);

// The text of the design: every control of the window's table but its output
// fields, in the table's order, each under a comment with its caption;
// `origin`, when given, is a comment line about who wrote it ("simensayo-lote
// potencia"). Lines end with CR LF.
std::string designText(const WindowState& window, const RunOptions& options, std::string_view origin = {});

// Writes designText to path through files, whole or not at all
// (writeWholeFile); throws RunError naming the path.
void saveDesign(FileSystem& files, TextView path, const WindowState& window, const RunOptions& options,
                std::string_view origin = {});

// The design that goes beside an output file: "Potencia.csv" ->
// "Potencia.csv.diseno".
Text designPathBeside(TextView output);

}  // namespace simensayo
