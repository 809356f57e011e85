#include "analysis/power_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "analysis/distributions.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZ975 = 1.959963984540054;

void setPower(ComparisonSummary& c) {
  if (c.tested == 0) {
    c.power = c.monteCarloSe = c.powerLow = c.powerHigh = kNaN;
    return;
  }
  const double n = static_cast<double>(c.tested);
  const double p = static_cast<double>(c.rejections) / n;
  c.power = p;
  c.monteCarloSe = std::sqrt(p * (1.0 - p) / n);
  const double z2 = kZ975 * kZ975;
  const double centre = (p + z2 / (2.0 * n)) / (1.0 + z2 / n);
  const double half = kZ975 * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n)) / (1.0 + z2 / n);
  c.powerLow = std::max(0.0, centre - half);
  c.powerHigh = std::min(1.0, centre + half);
}

void count(ComparisonSummary& c, FitStatus status) {
  ++c.replicates;
  switch (status) {
    case FitStatus::Converged: ++c.converged; break;
    case FitStatus::Boundary: ++c.boundary; break;
    case FitStatus::NotConverged: ++c.notConverged; break;
  }
}

std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "-";
  std::string s(buffer, ptr);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.0000"
  return s;
}

std::string significant(double v) {
  if (std::isnan(v)) return "-";
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  if (ec != std::errc()) return "-";
  return std::string(buffer, ptr);
}

}  // namespace

PowerSummary summarizePower(std::vector<PowerResultRow> rows, double level,
                            std::span<const double> trueDifferences) {
  std::sort(rows.begin(), rows.end(), [](const PowerResultRow& a, const PowerResultRow& b) {
    return a.replica != b.replica ? a.replica < b.replica : a.grupo < b.grupo;
  });
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].replica == rows[i - 1].replica && rows[i].grupo == rows[i - 1].grupo)
      throw ResultsFileError("la réplica " + std::to_string(rows[i].replica) + " tiene dos filas del grupo " +
                             std::to_string(rows[i].grupo) + " (¿un fichero dado dos veces?)");

  PowerSummary summary;
  summary.level = level;
  std::map<int, ComparisonSummary> byGroup;
  struct Sums {
    double estimate = 0, estimate2 = 0, se = 0;
    long covered = 0, withEstimate = 0, coverable = 0;
  };
  std::map<int, Sums> sums;
  ComparisonSummary global;
  global.trueDifference = kNaN;
  int highestGroup = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const PowerResultRow& r = rows[i];
    highestGroup = std::max(highestGroup, r.grupo);
    ComparisonSummary& c = byGroup[r.grupo];
    c.grupo = r.grupo;
    const size_t g = static_cast<size_t>(r.grupo - 2);
    c.trueDifference = g < trueDifferences.size() ? trueDifferences[g] : kNaN;
    count(c, r.convergencia);
    const bool first = i == 0 || rows[i - 1].replica != r.replica;
    if (first) {
      ++summary.replicates;
      count(global, r.convergencia);
    }
    if (r.convergencia == FitStatus::NotConverged) continue;
    if (!std::isnan(r.p)) {
      ++c.tested;
      if (r.p < level) ++c.rejections;
    }
    if (first && !std::isnan(r.pGlobal)) {
      ++global.tested;
      if (r.pGlobal < level) ++global.rejections;
    }
    if (std::isnan(r.estimacion) || std::isnan(r.errorEstandar)) continue;
    Sums& s = sums[r.grupo];
    ++s.withEstimate;
    s.estimate += r.estimacion;
    s.estimate2 += r.estimacion * r.estimacion;
    s.se += r.errorEstandar;
    if (!std::isnan(c.trueDifference) && r.gl > 0 && r.errorEstandar > 0) {
      ++s.coverable;
      // Inside the 95 % t interval exactly when the two-sided p of the
      // distance from the truth is at least 0.05.
      if (studentTwoSidedP((r.estimacion - c.trueDifference) / r.errorEstandar, r.gl) >= 0.05)
        ++s.covered;
    }
  }
  for (auto& [grupo, c] : byGroup) {
    setPower(c);
    const Sums& s = sums[grupo];
    const double n = static_cast<double>(s.withEstimate);
    c.meanEstimate = s.withEstimate ? s.estimate / n : kNaN;
    c.bias = c.meanEstimate - c.trueDifference;
    c.sdEstimates = s.withEstimate > 1
                        ? std::sqrt(std::max(0.0, (s.estimate2 - s.estimate * s.estimate / n) / (n - 1)))
                        : kNaN;
    c.meanStandardError = s.withEstimate ? s.se / n : kNaN;
    c.coverage = s.coverable ? static_cast<double>(s.covered) / s.coverable : kNaN;
    summary.comparisons.push_back(c);
  }
  if (highestGroup > 2) {
    setPower(global);
    global.meanEstimate = global.bias = global.sdEstimates = global.meanStandardError = kNaN;
    global.coverage = kNaN;
    summary.comparisons.push_back(global);
  }
  return summary;
}

std::string formatPowerSummary(const PowerSummary& summary) {
  const auto& cs = summary.comparisons;
  std::string out = "Potencia del diseño: " + std::to_string(summary.replicates) +
                    " réplicas, nivel " + significant(summary.level) + "\n";
  if (cs.empty()) return out + "(no hay comparaciones: un solo grupo o ninguna fila)\n";
  constexpr int kLabel = 34, kColumn = 16;
  auto pad = [](std::string s, size_t width, bool right) {
    // Width in characters, not bytes: the labels carry accents.
    size_t chars = 0;
    for (unsigned char ch : s) chars += (ch & 0xC0) != 0x80;
    if (chars >= width) return s + " ";
    return right ? std::string(width - chars, ' ') + s : s + std::string(width - chars, ' ');
  };
  auto row = [&](const char* label, auto cell) {
    out += pad(label, kLabel, false);
    for (const ComparisonSummary& c : cs) out += pad(cell(c), kColumn, true);
    out += "\n";
  };
  row("", [](const ComparisonSummary& c) {
    return c.grupo ? "grupo " + std::to_string(c.grupo) + " - 1" : std::string("F pendientes");
  });
  row("réplicas", [](const ComparisonSummary& c) { return std::to_string(c.replicates); });
  row("ajustes en la frontera", [](const ComparisonSummary& c) { return std::to_string(c.boundary); });
  row("ajustes sin convergencia", [](const ComparisonSummary& c) { return std::to_string(c.notConverged); });
  row("potencia", [](const ComparisonSummary& c) { return fixed(c.power, 4); });
  row("error estándar Monte Carlo", [](const ComparisonSummary& c) { return fixed(c.monteCarloSe, 4); });
  row("IC 95 % de la potencia, inferior", [](const ComparisonSummary& c) { return fixed(c.powerLow, 4); });
  row("IC 95 % de la potencia, superior", [](const ComparisonSummary& c) { return fixed(c.powerHigh, 4); });
  row("diferencia de pendientes real", [](const ComparisonSummary& c) { return significant(c.trueDifference); });
  row("media de las estimaciones", [](const ComparisonSummary& c) { return significant(c.meanEstimate); });
  row("sesgo", [](const ComparisonSummary& c) { return significant(c.bias); });
  row("DE de las estimaciones", [](const ComparisonSummary& c) { return significant(c.sdEstimates); });
  row("media de los errores estándar", [](const ComparisonSummary& c) { return significant(c.meanStandardError); });
  row("cobertura del IC 95 %", [](const ComparisonSummary& c) { return fixed(c.coverage, 4); });
  return out;
}

}  // namespace simensayo
