#pragma once
// A power curve: the power study of one design at each size of a grid of
// patients per group, then the search for the smallest size whose power
// reaches a target. Every size fits the same replicates (the same seed and
// replicate numbers, with common random numbers: power/curve_replicates.h),
// so that neighbouring sizes differ by what the size changes. Between the
// two sizes of the grid that bracket the target, bisection on the whole
// size, with the same number of replicates per size, gives the answer n
// with the power at n and at n - 1.
//
// The search follows the F test of every comparison at once (with two
// groups, the one comparison's t test).

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/power_summary.h"
#include "common/run_progress.h"
#include "general_model/inputs.h"
#include "marginal_model/inputs.h"
#include "power/sample_sizes.h"
#include "stream/missing_value_counts.h"

namespace simensayo {

struct CurveSetup {
  GeneralModelInputs in;  // the design, with independent patients
  // The trial by visits' design, in place of in; primaryVisit: the visit k
  // of txtVisita(k) the MMRMs compare.
  std::optional<MarginalInputs> marginal;
  int primaryVisit = 0;
  GroupGrowth growth;
  std::vector<int> sizes;  // the grid, ascending (readSampleSizes)
  double level = 0.05;
  double target = 0.8;
  AnalysisModel model = AnalysisModel::RandomSlopes;
  DfRule rule = DfRule::Classical;
  bool robust = false;                                                // the tests on robust standard errors
  CovarianceStructure structure = CovarianceStructure::Unstructured;  // of a model that takes one
  uint64_t seed = 0;
  long replicates = 0;
  unsigned threads = 0;  // 0: the cores the process may use
};

struct CurvePoint {
  int size = 0;                 // patients of the first group (of every group when equal)
  std::vector<int> groupSizes;  // group g at g - 1
  bool searched = false;        // added by the search, not on the grid
  PowerSummary summary;         // the study's summary at this size
  // The F test of all comparisons (with two groups, the comparison itself):
  // what the search follows.
  ComparisonSummary global;
  // The closed form's power of each comparison (at g - 2); empty: none.
  std::vector<double> closedForm;
  // The closed form's power of the F test that `global` is; NaN: none.
  double closedFormGlobal = std::numeric_limits<double>::quiet_NaN();
  // The values its replicates left out, per group and visit.
  MissingValueCounts missing;
};

enum class CurveAnswerKind {
  Found,            // n reaches the target and n - 1 does not
  SmallestReaches,  // the grid's smallest size reaches it already
  NoneReaches,      // not even the largest size does
  NotReached,       // the curve was cut short before the answer
};

struct CurveAnswer {
  CurveAnswerKind kind = CurveAnswerKind::NotReached;
  int size = 0;  // n (Found, SmallestReaches); the largest size (NoneReaches)
};

struct PowerCurve {
  std::vector<CurvePoint> points;  // the finished sizes, ascending
  CurveAnswer answer;
  long replicatesFitted = 0;
  // Why the first fit that made no estimate did not (empty: none such).
  std::string firstFailure;
  // Every size's replicates, with as many sizes as the search may add
  // (progress counts against it; the search usually adds fewer).
  long replicatesExpected = 0;

  const CurvePoint* at(int size) const;
};

// Draws the curve of setup into curve, the finished sizes kept as they end;
// progress (may be null) is told the replicates fitted over all sizes. Throws
// the run's failure (RunError; Interrupted when stopped from outside, see
// common/interruption.h), with curve holding every size finished before it.
// REQUIRES: setup.sizes not empty; the design's fields read (checkCurveDesign).
void drawPowerCurve(const CurveSetup& setup, RunProgress* progress, PowerCurve& curve);

// Raises, before anything is written, the failure the curve's replicates
// would raise on the design's texts (a count, a field the lines read, a
// dispersion matrix that is no covariance matrix, unequal groups whose first
// group has none), and each size's group sizes.
void checkCurveDesign(const CurveSetup& setup);

// Whether the estimated power reaches the target (an unknown power does not).
bool reaches(const ComparisonSummary& test, double target);

// Whether any comparison of any size counted a fit.
bool anythingFitted(const PowerCurve& curve);

}  // namespace simensayo
