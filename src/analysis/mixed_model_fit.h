#pragma once
// The mixed model of a trial's slopes, fitted by REML to one replicate:
//
//   valor ~ grupo * tiempo, random intercept and slope per patient
//   (unstructured 2x2 covariance), independent normal error,
//
// a mean and a slope per group with group 1 as the reference. The fit works on
// per-patient sums (patients that share a group and visit times share them),
// so its cost hardly grows with the patients; it keeps no state and may run on
// many threads at once.

#include <span>
#include <string>
#include <vector>

#include "analysis/replicate_data.h"

namespace simensayo {

enum class FitStatus {
  Converged,     // "ok"
  Boundary,      // "frontera": the random effects' covariance is singular
  NotConverged,  // "no": no estimate (too few data, a group without data, no optimum found)
  // "no_identificable": the variance components cannot be told apart, the
  // fixed effects and their standard errors are right.
  NotIdentifiable,
};

// Estimate, standard error, degrees of freedom (the between/within rule of
// the classic mixed-model software), t statistic and two-sided p-value.
struct Coefficient {
  std::string name;  // "(Intercept)", "grupo2", "tiempo", "grupo2:tiempo", ...
  double estimate, standardError, df, t, p;
};

struct SlopesModelFit {
  FitStatus status = FitStatus::NotConverged;
  std::string problem;  // why, when NotConverged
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
  // correlation (0 when an sd is 0) and the error sd.
  double sdIntercept = 0, sdSlope = 0, correlation = 0, sdResidual = 0;
  double logLikelihoodReml = 0;
  int iterations = 0;  // optimizer iterations, all starts together
};

// REQUIRES: groups >= 1; every patient's group in 1..groups. Patients without
// observations are left out. Never throws for bad data: a fit that cannot be
// made says so in `status` and `problem`.
SlopesModelFit fitSlopesModel(std::span<const PatientSeries> patients, int groups);

// "ok", "frontera", "no" or "no_identificable".
const char* statusWord(FitStatus status);

}  // namespace simensayo
