#pragma once
// The degrees-of-freedom rules: each tests a finished fit's coefficients,
// its comparisons and its global F test, apart from fitting.

#include "analysis/analysis_fit.h"
#include "analysis/finished_fit.h"

namespace simensayo {

enum class DfRule {
  Classical,  // the model's own: between/within (slopes), residual N - p (MMRM)
  Satterthwaite,
  KenwardRoger,
};

// The fit's summary with its fixed effects, comparisons and global test
// under the rule (NaN throughout for a fit without estimates).
AnalysisFit testFit(const FinishedFit& fit, DfRule rule);

}  // namespace simensayo
