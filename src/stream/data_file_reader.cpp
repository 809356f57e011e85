/*
 * Walks a data file line by line and turns the flat sequence into observer calls, with each
 * replicate closed as the next one starts. The grouping runs as a callback inside the line loop,
 * so its errors get their line number from the same catch as the parser's.
 */
#include "stream/data_file_reader.h"

#include <set>
#include <string>

namespace simensayo {
namespace {

[[noreturn]] void lineError(long line, const char* what) {
  throw DataFileError("línea " + std::to_string(line) + " del fichero de datos: " + what);
}

std::string headerProblem(int lines) {
  if (lines == 1) return "el fichero de datos no tiene su línea de cabecera";
  if (lines == 2) return "el fichero de datos no tiene las dos líneas de cabecera";
  return "el fichero de datos no tiene sus " + std::to_string(lines) + " líneas de cabecera";
}

bool blank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

}  // namespace

void forEachDataLine(std::istream& in, const LineReading& reading,
                     const std::function<bool(const DataLine&, long lineNumber)>& onLine) {
  std::string text;
  long number = 0;
  for (int h = 0; h < reading.headerLines; ++h) {
    if (!std::getline(in, text)) throw DataFileError(headerProblem(reading.headerLines));
    ++number;
  }
  while (std::getline(in, text)) {
    ++number;
    std::string_view line(text);
    // getline removes the LF but leaves the CR of a CR LF ending, which the parser must not see.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (blank(line)) continue;  // at the end, for instance
    DataLine l;
    bool more;
    try {
      reading.parse(line, l);
      more = onLine(l, number);
    } catch (const DataFileError& e) {
      lineError(number, e.what());
    }
    if (!more) return;
  }
  // The loop ends alike at the end of the file and on a read error; bad() tells the second apart.
  if (in.bad()) throw DataFileError("no se ha podido leer el fichero de datos");
}

void readDataFile(std::istream& in, const LineReading& reading, LineObserver& observer) {
  std::set<int> ended;
  int open = 0;  // the replicate whose lines are coming
  bool any = false;
  forEachDataLine(in, reading, [&](const DataLine& l, long) {
    if (!any || l.replicate != open) {
      if (any) {
        observer.replicateEnded(open);
        ended.insert(open);
      }
      // With replicates 1, 2, 1 the third line fails: replicate 1 was put in ended when 2 began.
      if (ended.count(l.replicate))
        throw DataFileError("las líneas de la réplica " + std::to_string(l.replicate) + " no van seguidas");
      open = l.replicate;
      any = true;
    }
    observer.lines({&l, 1});
    return true;
  });
  // No later line closes the last replicate; a file without data lines ends none.
  if (any) observer.replicateEnded(open);
}

}  // namespace simensayo
