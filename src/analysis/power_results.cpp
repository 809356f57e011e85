#include "analysis/power_results.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) return;  // an empty field
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ptr);
}

[[noreturn]] void rowError(long line, const std::string& what) {
  throw ResultsFileError("línea " + std::to_string(line) + " del fichero de resultados: " + what);
}

double numberField(std::string_view field, long line, const char* name) {
  if (field.empty()) return kNaN;
  double value = 0;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || ptr != field.data() + field.size())
    rowError(line, std::string("'") + std::string(field) + "' no es un número en " + name);
  return value;
}

long wholeField(std::string_view field, long line, const char* name) {
  long value = 0;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || ec != std::errc() || ptr != field.data() + field.size())
    rowError(line, std::string("'") + std::string(field) + "' no es un número entero en " + name);
  return value;
}

}  // namespace

std::vector<PowerResultRow> powerResultRows(long replica, const SlopesModelFit& fit) {
  std::vector<PowerResultRow> rows;
  for (size_t i = 0; i < fit.slopeDifferences.size(); ++i) {
    const Coefficient& c = fit.slopeDifferences[i];
    rows.push_back({replica, static_cast<int>(i) + 2, c.estimate, c.standardError, c.df, c.t, c.p,
                    fit.slopesP, fit.status, fit.logLikelihoodReml});
  }
  return rows;
}

std::string powerResultsHeaderLine() { return std::string(kPowerResultsHeader) + "\r\n"; }

std::string powerResultLine(const PowerResultRow& row) {
  std::string out = std::to_string(row.replica) + "," + std::to_string(row.grupo) + ",";
  for (double v : {row.estimacion, row.errorEstandar, row.gl, row.t, row.p, row.pGlobal}) {
    appendNumber(out, v);
    out += ',';
  }
  out += statusWord(row.convergencia);
  out += ',';
  appendNumber(out, row.logverosimilitudReml);
  out += "\r\n";
  return out;
}

std::vector<PowerResultRow> readPowerResults(std::istream& in) {
  std::vector<PowerResultRow> rows;
  std::string text;
  long line = 0;
  auto nextLine = [&]() -> bool {
    if (!std::getline(in, text)) return false;
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
  };
  if (!nextLine()) throw ResultsFileError("el fichero de resultados está vacío");
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text != kPowerResultsHeader)
    rowError(line, std::string("la cabecera debe ser '") + kPowerResultsHeader + "'");
  while (nextLine()) {
    if (text.empty()) continue;
    std::vector<std::string_view> f;
    std::string_view rest(text);
    for (;;) {
      const size_t comma = rest.find(',');
      f.push_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (f.size() != 10)
      rowError(line, "tiene " + std::to_string(f.size()) + " campos y no 10");
    PowerResultRow row;
    row.replica = wholeField(f[0], line, "replica");
    const long grupo = wholeField(f[1], line, "grupo");
    if (grupo < 2 || grupo > 1000) rowError(line, "grupo debe ser 2 o más");
    row.grupo = static_cast<int>(grupo);
    row.estimacion = numberField(f[2], line, "estimacion");
    row.errorEstandar = numberField(f[3], line, "error_estandar");
    row.gl = numberField(f[4], line, "gl");
    row.t = numberField(f[5], line, "t");
    row.p = numberField(f[6], line, "p");
    row.pGlobal = numberField(f[7], line, "p_global");
    if (f[8] == "ok") row.convergencia = FitStatus::Converged;
    else if (f[8] == "frontera") row.convergencia = FitStatus::Boundary;
    else if (f[8] == "no") row.convergencia = FitStatus::NotConverged;
    else rowError(line, "convergencia debe ser ok, frontera o no, no '" + std::string(f[8]) + "'");
    row.logverosimilitudReml = numberField(f[9], line, "logverosimilitud_reml");
    rows.push_back(row);
  }
  if (in.bad()) throw ResultsFileError("no se ha podido leer el fichero de resultados");
  return rows;
}

}  // namespace simensayo
