#pragma once
// The random-slopes analysis of a trial, fitted by REML to one replicate:
//
//   valor ~ grupo * tiempo, random intercept and slope per patient
//   (unstructured 2x2 covariance), independent normal error,
//
// a mean and a slope per group; the comparisons are the slope of group g
// minus that of group 1. Model frame (slopes_frame.h), deviance function
// (slopes_criterion.h), search (slopes_search.h) and the classical df
// (slopes_classical_df.h) are each their own stage; this joins them. The fit
// keeps no state and may run on many threads at once.

#include <memory>
#include <span>

#include "analysis/finished_fit.h"
#include "analysis/replicate_data.h"

namespace simensayo {

// REQUIRES: groups >= 1. Patients without observations are left out. Never
// throws for bad data: a fit that cannot be made says so in its summary's
// status and reason (and has no beta).
std::unique_ptr<FinishedFit> fitSlopes(std::span<const PatientSeries> patients, int groups);

}  // namespace simensayo
