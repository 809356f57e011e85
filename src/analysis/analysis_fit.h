#pragma once
// What an analysis of one replicate returns, whatever its model: the
// comparisons of each group with group 1, the global test of no difference
// between the groups, the variance parameters, the REML log-likelihood, and
// how the fit ended. A fit without estimates (status `no`) carries NaN in
// every number and says why in `reason`.

#include <string>
#include <vector>

#include "analysis/fit_status.h"

namespace simensayo {

// Estimate, standard error, degrees of freedom (of the fit's df rule), t
// statistic and two-sided p-value of one linear combination of the fixed
// effects.
struct Coefficient {
  std::string name;  // "(Intercept)", "grupo2", "tiempo", "grupo2:tiempo", ...
  double estimate, standardError, df, t, p;
};

// The Wald F test of several combinations at once (equal groups).
struct GlobalTest {
  double f, numDf, denDf, p;
};

struct VarianceParameter {
  std::string name;  // "sd_intercepto", "sd_pendiente", "correlacion", "sd_residual", ...
  double value;
};

struct AnalysisFit {
  FitStatus status = FitStatus::NotConverged;
  std::string reason;  // why, for every status but ok
  int groups = 0;
  long observations = 0;
  long patients = 0;
  // Group g minus group 1, g = 2..G, in the measure the analysis compares
  // (the slope for the slopes model, the last visit's mean for the MMRM).
  std::vector<Coefficient> comparisons;
  GlobalTest global{};  // the comparisons all zero; with two groups F = t^2
  // Every fixed effect under the model's own names (treatment contrasts).
  std::vector<Coefficient> fixed;
  std::vector<VarianceParameter> variance;  // NaN where the data cannot tell them
  double logLikelihoodReml = 0;
  int iterations = 0;  // optimizer iterations, every start and refit together
};

}  // namespace simensayo
