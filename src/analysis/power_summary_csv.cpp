/*
 * Writes a power summary as CSV text, a header and then one row per comparison, repeating the
 * study's model and df rule on each row.
 */
#include "analysis/power_summary_csv.h"

#include "numerics/number_text.h"

namespace simensayo {

std::string powerSummaryCsv(const PowerSummary& summary) {
  std::string out = std::string(kPowerSummaryCsvHeader) + "\r\n";
  for (const ComparisonSummary& c : summary.comparisons) {
    out += comparisonLabel(summary.analysis.model, c.group);
    // Field order here must follow kPowerSummaryCsvHeader; converged and notIdentifiable are not
    // written.
    for (long n : {c.replicates, c.boundary, c.notConverged}) out += "," + std::to_string(n);
    for (double v : {c.power, c.monteCarloSe, c.powerLow, c.powerHigh, c.trueDifference, c.meanEstimate, c.bias,
                     c.sdEstimates, c.meanStandardError, c.coverage}) {
      out += ',';
      appendCsvNumber(out, v);
    }
    out += std::string(",") + analysisModel(summary.analysis.model).word + "," + dfRule(summary.analysis.rule).word;
    out += "\r\n";
  }
  return out;
}

}  // namespace simensayo
