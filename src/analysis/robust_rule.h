#pragma once
// The tests of a finished fit on its robust standard errors: the
// bias-reduced cluster sandwich of the fixed effects (cluster_sandwich.h)
// in place of the model-based covariance, each row with the df of the
// rule: the classical rule's (the residual N - p of the MMRM), or, under
// Satterthwaite's, Bell and McCaffrey's df of the sandwich. Kenward and
// Roger's adjustment is of the model-based covariance and has no robust
// form.

#include "analysis/analysis_fit.h"
#include "analysis/df_rules.h"
#include "analysis/finished_fit.h"

namespace simensayo {

// How a summary names the robust standard errors, a line of its own.
inline constexpr char kRobustErrorsNote[] =
    "Errores estándar robustos: sandwich por paciente con la corrección de sesgo (CR2); con Satterthwaite, "
    "grados de libertad de Bell y McCaffrey";

// Whether the rule has a robust form (a study refuses the others before
// any fit).
bool robustRule(DfRule rule);

// The fit's summary with its fixed effects, comparisons and global test on
// the sandwich (NaN throughout for a fit without estimates, one whose model
// has no sandwich, or a rule without a robust form: the reason says so).
AnalysisFit testFitRobust(const FinishedFit& fit, DfRule rule);

}  // namespace simensayo
