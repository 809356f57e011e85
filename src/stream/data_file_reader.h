#pragma once
// Reads a data file back through its format object: the header lines are
// skipped, every data line is parsed by the format into a DataLine, and the
// lines are handed on in file order. The format objects of both models
// (general_model/formats.h, viral_load/formats.h) give what this needs.

#include <functional>
#include <istream>
#include <stdexcept>
#include <string_view>

#include "stream/data_line.h"
#include "stream/line_observer.h"

namespace simensayo {

// A line that is not one of the format's, or a file that is not the
// format's; what() says what is wrong, and names the line (UTF-8).
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a format reads its own file. parse reads one data line (without its
// line end) into out, every field it does not carry left as DataLine has
// it; it throws DataFileError, saying what is wrong and naming no line.
struct LineReading {
  int headerLines;
  void (*parse)(std::string_view text, DataLine& out);
};

// Calls onLine(line, its number in the file) for each data line, in file
// order, until it returns false; a blank line is skipped. Lines end in
// CR LF or LF. A DataFileError from parse or onLine gets the line's number.
void forEachDataLine(std::istream& in, const LineReading& reading,
                     const std::function<bool(const DataLine&, long lineNumber)>& onLine);

// Hands every data line to observer, one at a time, and ends each
// replicate where the next one begins and at the end of the file. The lines
// of one replicate must follow one another.
void readDataFile(std::istream& in, const LineReading& reading, LineObserver& observer);

}  // namespace simensayo
