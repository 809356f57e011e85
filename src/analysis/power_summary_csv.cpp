#include "analysis/power_summary_csv.h"

#include <charconv>
#include <cmath>

namespace simensayo {
namespace {

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) return;
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ptr);
}

}  // namespace

std::string powerSummaryCsv(const PowerSummary& summary) {
  std::string out = std::string(kPowerSummaryCsvHeader) + "\r\n";
  for (const ComparisonSummary& c : summary.comparisons) {
    out += c.group ? "grupo " + std::to_string(c.group) + " - 1" : std::string("F pendientes");
    for (long n : {c.replicates, c.boundary, c.notConverged}) out += "," + std::to_string(n);
    for (double v : {c.power, c.monteCarloSe, c.powerLow, c.powerHigh, c.trueDifference, c.meanEstimate, c.bias,
                     c.sdEstimates, c.meanStandardError, c.coverage}) {
      out += ',';
      appendNumber(out, v);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace simensayo
