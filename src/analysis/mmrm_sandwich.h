#pragma once
// The MMRM's patients as the cluster sandwich sees them (cluster_sandwich.h):
// one block per group and visit pattern of the frame, whose patients share
// their design and covariance, with their residuals' outer products from
// the frame's sums; with covariates of the patients (whose designs then
// differ), one block per patient, from the patients' own values and
// covariates that such a frame keeps.

#include <Eigen/Dense>
#include <vector>

#include "analysis/cluster_sandwich.h"
#include "analysis/mmrm_frame.h"

namespace simensayo {

// At the covariance sigma (V x V over the frame's visits) and the fixed
// effects beta of the centred values (in the frame design's coding).
// REQUIRES: sigma positive definite; a frame without problem.
std::vector<SandwichBlock> mmrmSandwichBlocks(const MmrmFrame& frame, const Eigen::MatrixXd& sigma,
                                              const Eigen::VectorXd& beta);

}  // namespace simensayo
