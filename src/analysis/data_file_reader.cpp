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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next blank-separated field, or an empty view at the end.
std::string_view nextField(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && isBlank(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !isBlank(rest[j])) ++j;
  std::string_view field = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return field;
}

long wholeField(std::string_view field, long line, const char* name) {
  long value = 0;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || ec != std::errc() || ptr != field.data() + field.size())
    lineError(line, std::string("se esperaba un número entero como ") + name + ", no '" +
                        std::string(field) + "'");
  return value;
}

double valueField(std::string_view field, long line) {
  std::string text(field);
  for (char& c : text)
    if (c == ',') c = '.';
  double value = 0;
  const char* begin = text.data();
  if (!text.empty() && text[0] == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      !std::isfinite(value))
    lineError(line, "el valor '" + std::string(field) + "' no es un número ni '.'");
  return value;
}

}  // namespace

void readGeneralModelData(std::istream& in, std::span<const double> visitTimes,
                          const std::function<void(int, ReplicateData&&)>& onReplicate) {
  std::string text;
  long line = 0;
  for (int h = 0; h < 2; ++h) {
    if (!std::getline(in, text)) throw DataFileError("el fichero de datos no tiene las dos líneas de cabecera");
    ++line;
  }
  ReplicateData current;
  std::map<std::pair<long, long>, size_t> patientIndex;  // (group, individuo) -> patient
  std::set<long> finished;
  long replicate = 0;
  bool any = false;
  auto emit = [&] {
    if (!any) return;
    onReplicate(static_cast<int>(replicate), std::move(current));
    finished.insert(replicate);
    current.clear();
    patientIndex.clear();
  };
  while (std::getline(in, text)) {
    ++line;
    std::string_view rest(text);
    const std::string_view f1 = nextField(rest);
    if (f1.empty()) continue;  // a blank line, at the end for instance
    const long r = wholeField(f1, line, "réplica");
    const long individual = wholeField(nextField(rest), line, "individuo");
    const long group = wholeField(nextField(rest), line, "tratamiento");
    const long visit = wholeField(nextField(rest), line, "visita");
    const std::string_view valueText = nextField(rest);
    if (valueText.empty()) lineError(line, "falta el valor");
    if (!nextField(rest).empty()) lineError(line, "sobran campos después del valor");
    if (group < 1 || group > 1000) lineError(line, "el tratamiento debe ser un grupo de 1 en adelante");
    if (visit < 1 || visit > static_cast<long>(visitTimes.size()))
      lineError(line, "la visita " + std::to_string(visit) + " no tiene tiempo (hay " +
                          std::to_string(visitTimes.size()) + " visitas)");
    if (!any || r != replicate) {
      emit();
      if (finished.count(r))
        lineError(line, "las líneas de la réplica " + std::to_string(r) + " no van seguidas");
      replicate = r;
      any = true;
    }
    if (valueText == ".") continue;
    const double value = valueField(valueText, line);
    auto [it, inserted] = patientIndex.try_emplace({group, individual}, current.size());
    if (inserted) current.push_back(PatientSeries{static_cast<int>(group), {}});
    current[it->second].visits.push_back({visitTimes[visit - 1], value});
  }
  if (in.bad()) throw DataFileError("no se ha podido leer el fichero de datos");
  emit();
}

}  // namespace simensayo
