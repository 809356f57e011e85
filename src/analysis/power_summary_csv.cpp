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
    out += comparisonLabel(summary.analysis.model, c.group);
    for (long n : {c.replicates, c.boundary, c.notConverged}) out += "," + std::to_string(n);
    for (double v : {c.power, c.monteCarloSe, c.powerLow, c.powerHigh, c.trueDifference, c.meanEstimate, c.bias,
                     c.sdEstimates, c.meanStandardError, c.coverage}) {
      out += ',';
      appendNumber(out, v);
    }
    out += std::string(",") + analysisModel(summary.analysis.model).word + "," + dfRule(summary.analysis.rule).word;
    out += "\r\n";
  }
  return out;
}

}  // namespace simensayo
