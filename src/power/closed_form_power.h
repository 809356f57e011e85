#pragma once
// The power of a design by formula, where one exists: the analysis's
// comparison of group g with group 1 has a known variance when every patient
// has every visit and the df rule is the classical one, so its power is the
// two-sided t test's with that variance and the classical df.
//
// - The slopes model (formulas 1 and 2): with every patient at the same
//   visit times, the GLS estimate of a group's slope is the mean of its
//   patients' least-squares slopes, each of variance
//   Var(b) + sigma^2 / Sxx (Sxx = sum of (t_v - mean t)^2 over the visits),
//   so the difference of groups g and 1 has variance
//   (Var(b) + sigma^2 / Sxx) (1 / n_g + 1 / n_1). Var(b) is the patient
//   slope's (txtSdv(2) squared; 0 under formula 2, whose values are
//   independent with the generic sd as sigma), sigma the error's sd. The df
//   are the within-patient N - m - G.
// - The MMRM (formulas 1, 2 and 3): with complete data each cell mean is the
//   mean of its patients' values, so the difference at the last visit V has
//   variance Sigma_VV (1 / n_g + 1 / n_1), Sigma_VV the model's variance of
//   a value at V: Var(a) + 2 t_V Cov(a, b) + t_V^2 Var(b) + sigma^2 under
//   formula 1, the generic sd squared under formula 2, the generic sd
//   squared + (1 - rho_V) + sigma^2 under formula 3. The df are N - G V.
//
// The truth is the analysis's (the slope difference, or the mean difference
// at V).

#include <optional>
#include <span>
#include <vector>

#include "analysis/analyses.h"
#include "general_model/inputs.h"

namespace simensayo {

// The power of each comparison g = 2..G (at g - 2) at groupSizes[g - 1]
// patients in group g, or nothing when the design has no closed form: a df
// rule other than the classical, any dropout, the slopes model under
// formula 3 (a shift, whose slope difference is no slope's), visits whose
// times do not vary (slopes) or more visits than the patients can tell apart
// (MMRM), a field that cannot be read. Never throws.
std::optional<std::vector<double>> closedFormPower(const GeneralModelInputs& in, std::span<const int> groupSizes,
                                                   AnalysisModel model, DfRule rule, double level);

}  // namespace simensayo
