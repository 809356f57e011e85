#pragma once
// The MMRM of the change from baseline adjusted for the baseline, fitted by
// REML to one replicate:
//
//   cambio ~ basal * factor(visita) + grupo * factor(visita),
//
// cambio the value at a visit after the first less the patient's value at
// the first (basal), an unstructured covariance of the later visits shared
// by the groups; patients without the first visit or without a later one
// are left out. The comparisons are group g minus group 1 in the change at
// the last visit at the same baseline; the classical df the residual N - p
// (p = G V' + V' over V' later visits). The covariates' frame is
// mmrmChangeFrame (mmrm_frame.h); the fit the MMRM's (fitMmrmFrame).

#include <memory>
#include <span>

#include "analysis/covariance_structure.h"
#include "analysis/finished_fit.h"
#include "analysis/replicate_data.h"

namespace simensayo {

// REQUIRES: groups >= 1. Never throws for bad data: a fit that cannot be
// made says so in its summary's status and reason (and has no beta). The
// fixed effects are named as R's model matrix names them, with basal the
// uncentred baseline and grupo a factor.
std::unique_ptr<FinishedFit> fitAdjustedMmrm(std::span<const PatientSeries> patients, int groups,
                                             CovarianceStructure structure = CovarianceStructure::Unstructured);

}  // namespace simensayo
