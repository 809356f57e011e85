#pragma once
// How a replicate's fit ended, and its word in the results file.

namespace simensayo {

enum class FitStatus {
  Converged,        // "ok"
  Boundary,         // "frontera": a covariance of the model is singular at the optimum
  NotIdentifiable,  // "no_identificable": the data cannot tell some variance parameters
                    // apart (the REML likelihood is flat along them); the fixed effects and
                    // standard errors that do not depend on them are kept, those that do
                    // are left untested
  NotConverged,     // "no": no estimate (too few data, a group without data, no optimum found,
                    // standard errors that rest on what the data cannot tell)
};

// "ok", "frontera", "no_identificable" or "no".
const char* statusWord(FitStatus status);

// True for every status that comes with estimates and p-values.
inline bool hasEstimates(FitStatus status) { return status != FitStatus::NotConverged; }

}  // namespace simensayo
