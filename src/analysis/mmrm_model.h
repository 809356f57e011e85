#pragma once
// The MMRM analysis of a trial, fitted by REML to one replicate:
//
//   valor ~ grupo * factor(visita), a covariance of the visits shared by the
//   groups (unstructured, or one of covariance_structure.h), on the observed lines (a dropout's missing visits
//   left out, as a likelihood analysis under MAR does),
//
// a mean per group and visit; the comparisons are the mean of group g minus
// that of group 1 at the last visit, the classical df the residual N - p.
// Model frame (mmrm_frame.h), deviance function (mmrm_criterion.h) and
// search (mmrm_search.h) are each their own stage; this joins them. The fit
// keeps no state and may run on many threads at once.

#include <memory>
#include <span>

#include "analysis/covariance_structure.h"
#include "analysis/finished_fit.h"
#include "analysis/mmrm_frame.h"
#include "analysis/replicate_data.h"

namespace simensayo {

// REQUIRES: groups >= 1. Patients without observations are left out. Never
// throws for bad data: a fit that cannot be made says so in its summary's
// status and reason (and has no beta).
std::unique_ptr<FinishedFit> fitMmrm(std::span<const PatientSeries> patients, int groups,
                                     CovarianceStructure structure = CovarianceStructure::Unstructured);

// The same REML fit on a frame whose mean design may be another one: beta in
// that design's coding, its variance parameters and status, no rows named
// (the caller adds the rows it tests; their classical df is the residual
// N - p).
std::unique_ptr<FinishedFit> fitMmrmFrame(MmrmFrame frame,
                                          CovarianceStructure structure = CovarianceStructure::Unstructured);

}  // namespace simensayo
