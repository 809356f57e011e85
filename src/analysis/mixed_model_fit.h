#pragma once
// The slopes analysis in the form the power run and the results file take
// today: fitSlopesModel is the slopes model of the analysis interface
// (analyses.h) with the classical degrees of freedom.

#include <span>
#include <string>
#include <vector>

#include "analysis/analysis_fit.h"
#include "analysis/fit_status.h"
#include "analysis/replicate_data.h"

namespace simensayo {

struct SlopesModelFit {
  FitStatus status = FitStatus::NotConverged;
  std::string problem;  // why, for every status but ok
  int groups = 0;
  long observations = 0;
  long patients = 0;
  // Treatment contrasts: (Intercept), grupo2..G, tiempo, grupo2:tiempo..G:tiempo.
  std::vector<Coefficient> fixed;
  // The slope of group g minus that of group 1, g = 2..G (the interactions).
  std::vector<Coefficient> slopeDifferences;
  // Wald F test of equal slopes in all groups; with two groups F = t^2.
  double slopesF = 0, slopesNumDf = 0, slopesDenDf = 0, slopesP = 0;
  // Variance components: sd of the random intercept and slope, their
  // correlation (0 when an sd is 0) and the error sd; NaN where the data
  // cannot tell them (status NotIdentifiable).
  double sdIntercept = 0, sdSlope = 0, correlation = 0, sdResidual = 0;
  double logLikelihoodReml = 0;
  int iterations = 0;  // optimizer iterations, all starts together
};

// REQUIRES: groups >= 1; every patient's group in 1..groups. Patients without
// observations are left out. Never throws for bad data: a fit that cannot be
// made says so in `status` and `problem`.
SlopesModelFit fitSlopesModel(std::span<const PatientSeries> patients, int groups);

}  // namespace simensayo
