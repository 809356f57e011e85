/*
 * Parses long-format patient data, one visit per line, into series of visits grouped by patient
 * and replicate. One path streams a whole file and hands over each replicate as soon as the next
 * begins; the other takes the text lines of a single replicate, blank-separated or CSV. In both, a
 * line is parsed into a DataLine and then added to a ReplicateBuilder, which finds or creates the
 * patient. Malformed input stops the reading with a DataFileError that names the line where there
 * is one.
 */
#include "analysis/data_file_reader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace simensayo {
namespace {

[[noreturn]] void lineError(long line, const std::string& what) {
  throw DataFileError("línea " + std::to_string(line) + " del fichero de datos: " + what);
}

// Counting the carriage return as blank lets files with CRLF line ends through, since getline
// leaves it on the line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next blank-separated field, or an empty view at the end.
std::string_view nextField(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && isBlank(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !isBlank(rest[j])) ++j;
  std::string_view field = rest.substr(i, j - i);
  // Consumes the field from the caller's view. The returned view still points into the caller's
  // text and is valid only as long as that text.
  rest.remove_prefix(j);
  return field;
}

long wholeField(std::string_view field, long line, const char* name) {
  long value = 0;
  // from_chars stops at the first character it cannot use, so the end pointer must be compared
  // too: "12x" would otherwise read as 12.
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || ec != std::errc() || ptr != field.data() + field.size())
    lineError(line, std::string("se esperaba un número entero como ") + name + ", no '" +
                        std::string(field) + "'");
  return value;
}

double valueField(std::string_view field, long line) {
  // The program's value texts fit the buffer on the stack.
  char shortText[64];
  std::string longText;
  char* text = shortText;
  if (field.size() > sizeof shortText) {
    longText.resize(field.size());
    text = longText.data();
  }
  // from_chars takes only a point as decimal mark whatever the locale, so "3,5" is copied as
  // "3.5". The copy leaves the original field intact for the error message.
  for (size_t i = 0; i < field.size(); ++i) text[i] = field[i] == ',' ? '.' : field[i];
  const char* begin = text;
  const char* end = text + field.size();
  // from_chars does not accept a leading plus sign.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The finite check is needed because from_chars accepts texts such as "inf" and "nan".
  if (field.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
    lineError(line, "el valor '" + std::string(field) + "' no es un número ni '.'");
  return value;
}

struct DataLine {
  long replicate, individual, group, visit;
  bool dropped;
  double value;
};

// One data line's fields; false for a blank line.
bool parseDataLine(std::string_view rest, long line, size_t visits, DataLine& out) {
  const std::string_view f1 = nextField(rest);
  if (f1.empty()) return false;
  out.replicate = wholeField(f1, line, "réplica");
  out.individual = wholeField(nextField(rest), line, "individuo");
  out.group = wholeField(nextField(rest), line, "tratamiento");
  out.visit = wholeField(nextField(rest), line, "visita");
  const std::string_view valueText = nextField(rest);
  if (valueText.empty()) lineError(line, "falta el valor");
  if (!nextField(rest).empty()) lineError(line, "sobran campos después del valor");
  if (out.group < 1 || out.group > 1000) lineError(line, "el tratamiento debe ser un grupo de 1 en adelante");
  // ReplicateBuilder::add() indexes the visit times with visit - 1 and relies on this range check.
  if (out.visit < 1 || out.visit > static_cast<long>(visits))
    lineError(line, "la visita " + std::to_string(out.visit) + " no tiene tiempo (hay " +
                        std::to_string(visits) + " visitas)");
  out.dropped = valueText == ".";
  // The 0 is only a filler: add() skips a dropped line before it reads the value.
  out.value = out.dropped ? 0.0 : valueField(valueText, line);
  return true;
}

// One CSV data line's fields (replica,paciente,individuo,grupo,visita,
// tiempo,valor); false for an empty line.
bool parseCsvDataLine(std::string_view text, long line, size_t visits, DataLine& out) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.empty()) return false;
  std::string_view fields[7];
  size_t count = 0;
  for (;;) {
    const size_t comma = text.find(',');
    // Checked before the store, so an eighth field raises the error instead of writing past the
    // array. A decimal comma in the value ends here too, as "3,5" splits into two fields.
    if (count == 7) lineError(line, "sobran campos después del valor");
    fields[count++] = text.substr(0, comma);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count < 7) lineError(line, "se esperaban 7 campos separados por comas y hay " + std::to_string(count));
  out.replicate = wholeField(fields[0], line, "réplica");
  (void)wholeField(fields[1], line, "paciente");
  out.individual = wholeField(fields[2], line, "individuo");
  out.group = wholeField(fields[3], line, "grupo");
  out.visit = wholeField(fields[4], line, "visita");
  if (out.group < 1 || out.group > 1000) lineError(line, "el grupo debe ser de 1 en adelante");
  if (out.visit < 1 || out.visit > static_cast<long>(visits))
    lineError(line, "la visita " + std::to_string(out.visit) + " no tiene tiempo (hay " +
                        std::to_string(visits) + " visitas)");
  // An empty last field marks a dropped visit, where the blank-separated form has a point. The
  // time in fields[5] is not read; times come from visitTimes by visit number.
  out.dropped = fields[6].empty();
  out.value = out.dropped ? 0.0 : valueField(fields[6], line);
  return true;
}

// The patients of one replicate in the order of their first line. A
// patient's lines usually follow one another, so the last one is tried
// before the index.
class ReplicateBuilder {
 public:
  void add(const DataLine& l, std::span<const double> visitTimes) {
    // Returns before the patient is looked up, so one whose lines are all dropped does not appear
    // in the replicate.
    if (l.dropped) return;
    // The group is part of the key, so the same individuo number in two groups makes two patients.
    const std::pair<long, long> key{l.group, l.individual};
    if (!hasLast_ || key != lastKey_) {
      // The size before the push is the position the new patient will take. Positions stay valid
      // when data_ grows, where pointers to its elements might not.
      auto [it, inserted] = index_.try_emplace(key, data_.size());
      if (inserted) data_.push_back(PatientSeries{static_cast<int>(l.group), {}});
      last_ = it->second;
      lastKey_ = key;
      hasLast_ = true;
    }
    data_[last_].visits.push_back({visitTimes[l.visit - 1], l.value, static_cast<int>(l.visit)});
  }

  ReplicateData take() {
    // The index and the last-patient shortcut hold positions in the data about to be moved out, so
    // both are reset before the next replicate is added.
    index_.clear();
    hasLast_ = false;
    return std::move(data_);
  }

 private:
  ReplicateData data_;
  std::map<std::pair<long, long>, size_t> index_;  // (group, individuo) -> patient
  std::pair<long, long> lastKey_{};
  size_t last_ = 0;
  bool hasLast_ = false;
};

}  // namespace

void readGeneralModelData(std::istream& in, std::span<const double> visitTimes,
                          const std::function<void(int, ReplicateData&&)>& onReplicate) {
  std::string text;
  long line = 0;
  for (int h = 0; h < 2; ++h) {
    if (!std::getline(in, text)) throw DataFileError("el fichero de datos no tiene las dos líneas de cabecera");
    ++line;
  }
  ReplicateBuilder current;
  std::set<long> finished;
  long replicate = 0;
  bool any = false;
  auto emit = [&] {
    if (!any) return;
    onReplicate(static_cast<int>(replicate), current.take());
    finished.insert(replicate);
  };
  DataLine l{};
  while (std::getline(in, text)) {
    ++line;
    if (!parseDataLine(text, line, visitTimes.size(), l)) continue;  // a blank line, at the end for instance
    // A change of number closes the current replicate. Replicates may come in any order but each
    // must be contiguous: 2, 2, 1 is accepted, while 2, 1, 2 fails at the last line, after
    // onReplicate has already received 2 and 1.
    if (!any || l.replicate != replicate) {
      emit();
      if (finished.count(l.replicate))
        lineError(line, "las líneas de la réplica " + std::to_string(l.replicate) + " no van seguidas");
      replicate = l.replicate;
      any = true;
    }
    current.add(l, visitTimes);
  }
  // getline ends the loop on a read error as well as at the end of the file. Testing before the
  // last emit() keeps a replicate cut short by such an error from being delivered.
  if (in.bad()) throw DataFileError("no se ha podido leer el fichero de datos");
  emit();
}

namespace {

template <class Parse>
ReplicateData readLinesOfOneReplicate(std::string_view lines, long firstLine,
                                      std::span<const double> visitTimes, Parse parse) {
  ReplicateBuilder current;
  long replicate = 0;
  bool any = false;
  DataLine l{};
  // Counting from firstLine makes error messages give the line's place in the whole file, not in
  // this piece. Blank lines count as well.
  for (long line = firstLine; !lines.empty(); ++line) {
    const size_t end = lines.find('\n');
    const std::string_view text = lines.substr(0, end);
    // The last line may lack its newline; the whole rest is then removed, which ends the loop.
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (!parse(text, line, visitTimes.size(), l)) continue;
    if (any && l.replicate != replicate)
      lineError(line, "la línea es de la réplica " + std::to_string(l.replicate) + " y no de la " +
                          std::to_string(replicate));
    replicate = l.replicate;
    any = true;
    current.add(l, visitTimes);
  }
  return current.take();
}

}  // namespace

ReplicateData readReplicateLines(std::string_view lines, long firstLine,
                                 std::span<const double> visitTimes) {
  return readLinesOfOneReplicate(lines, firstLine, visitTimes, parseDataLine);
}

ReplicateData readReplicateCsvLines(std::string_view lines, long firstLine,
                                    std::span<const double> visitTimes) {
  return readLinesOfOneReplicate(lines, firstLine, visitTimes, parseCsvDataLine);
}

}  // namespace simensayo
