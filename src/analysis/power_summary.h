#pragma once
// The summary of a power study from its result rows: for each comparison the
// power with its Monte Carlo standard error and 95 % interval, the mean
// estimate against the true difference, the spread of the estimates against
// the mean standard error, the coverage of the 95 % intervals and how many
// fits ended on a boundary, could not be identified or did not converge.
//
// The rows are taken one at a time, in any order, and only sums are kept:
// memory does not grow with the rows, and since the sums are exact, shards
// of a study given in any order give the whole study's summary to the last
// digit.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/power_results.h"

namespace simensayo {

struct ComparisonSummary {
  int group = 0;  // g for group g minus group 1; 0 for the F test of all comparisons
  long replicates = 0, converged = 0, boundary = 0, notIdentifiable = 0, notConverged = 0;
  // The fits counted: those with estimates (ok, frontera and
  // no_identificable) whose estimate, standard error, df and p are all
  // there; the one denominator of the power, the mean, the spread, the mean
  // standard error and the coverage. Power: the share of them whose p is
  // below the level; Wilson's score interval (exactly 0 or 1 at its ends).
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
  AnalysisChoice analysis;                     // what every replicate was fitted with
  // The design's treatment effect is a constant shift (the model without
  // mixed terms): the slopes' test does not test it (the MMRM's does).
  bool shiftModel = false;
};

// How the summary heads a comparison's column (group 0: the F test):
// "grupo 2 - 1", "F pendientes" (slopes model), "F última visita" (MMRM).
std::string comparisonLabel(AnalysisModel model, int group);

// A sum of doubles kept exactly (as non-overlapping partial sums), so that
// the order of the terms does not change the correctly rounded total.
class ExactSum {
 public:
  void add(double x);
  double value() const;

 private:
  std::vector<double> partials_;
};

// The summary, row by row. Rows may come in any order (the shards of a
// study, one after another); what is kept is a few sums per comparison and
// the ranges of the replicates seen.
class PowerSummaryAccumulator {
 public:
  // fallbackTruth[g - 2]: the true difference of comparison g for rows that
  // do not carry one (files of before the column); rows that carry one must
  // then agree with it. REQUIRES: 0 < level < 1.
  explicit PowerSummaryAccumulator(double level, std::vector<double> fallbackTruth = {});

  // Throws ResultsFileError, without a place (the caller knows the file and
  // line), for a comparison of a replicate given twice, a true difference
  // other than the one earlier rows had for the same comparison, or an
  // analysis (model or df rule) other than earlier rows'.
  void add(const PowerResultRow& row);

  long rows() const { return rows_; }
  // The analysis of the rows; none before the first row. The summary takes
  // it (AnalysisChoice's defaults without rows).
  const std::optional<AnalysisChoice>& analysis() const { return analysis_; }
  // The true difference of comparison g the rows carry (or the fallback);
  // NaN when none is known.
  double trueDifference(int group) const;
  // The replicate ranges, from 1 to the highest replicate seen, that no row
  // had.
  std::vector<std::pair<long, long>> missingReplicates() const;

  PowerSummary summary() const;

 private:
  struct Comparison {
    ComparisonSummary counts;
    double truth = 0;
    bool truthKnown = false;
    bool truthFromFallback = false;  // taken by a row without one
    ExactSum estimate, estimate2, standardError;
    long coverable = 0, covered = 0;
    // Replicates seen, as ranges first -> last.
    std::map<long, long> seen;
  };
  Comparison& comparison(int group);

  double level_;
  std::vector<double> fallbackTruth_;
  std::map<int, Comparison> comparisons_;
  std::optional<AnalysisChoice> analysis_;
  ComparisonSummary global_;
  long rows_ = 0;
};

// The summary of rows given all at once.
// Throws ResultsFileError when a replicate's comparison appears twice.
PowerSummary summarizePower(std::span<const PowerResultRow> rows, double level,
                            std::span<const double> trueDifferences);

// The summary as a text table, lines ended by '\n'; its numbers carry
// `decimal` as their decimal separator (the batch command's a point).
std::string formatPowerSummary(const PowerSummary& summary, char decimal = '.');

}  // namespace simensayo
