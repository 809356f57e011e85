#pragma once
// The summary of a power study from its result rows: for each comparison the
// power with its Monte Carlo standard error and 95 % interval, the mean
// estimate against the true difference, the spread of the estimates against
// the mean standard error, the coverage of the 95 % intervals and how many
// fits ended on a boundary or did not converge.
//
// The rows are put in (replica, grupo) order first, so shards of a study
// given in any order sum exactly as the whole study does.

#include <span>
#include <string>
#include <vector>

#include "analysis/power_results.h"

namespace simensayo {

struct ComparisonSummary {
  int grupo = 0;  // g for group g minus group 1; 0 for the F test of all slopes
  long replicates = 0, converged = 0, boundary = 0, notConverged = 0;
  // Power: the share of the fits with a p-value (ok and frontera) whose p is
  // below the level; Wilson's score interval.
  long tested = 0, rejections = 0;
  double power = 0, monteCarloSe = 0, powerLow = 0, powerHigh = 0;
  // NaN when not known (the F test).
  double trueDifference = 0;
  double meanEstimate = 0, bias = 0, sdEstimates = 0, meanStandardError = 0;
  double coverage = 0;  // share of the 95 % t intervals that hold the true difference
};

struct PowerSummary {
  double level = 0.05;
  long replicates = 0;
  std::vector<ComparisonSummary> comparisons;  // grupo 2, 3, ..., then the F test with 3+ groups
};

// trueDifferences[g - 2] is the model's slope of group g minus group 1; a
// comparison beyond the list has no true difference (NaN bias and coverage).
// Throws ResultsFileError when a replicate's comparison appears twice.
// REQUIRES: 0 < level < 1.
PowerSummary summarizePower(std::vector<PowerResultRow> rows, double level,
                            std::span<const double> trueDifferences);

// The summary as a text table (decimal point), lines ended by '\n'.
std::string formatPowerSummary(const PowerSummary& summary);

}  // namespace simensayo
