/*
 * Runs the general replicate analysis with random slopes and classical degrees of freedom, then
 * moves or copies its results into the flat slopes form.
 */
#include "analysis/mixed_model_fit.h"

#include "analysis/analyses.h"

namespace simensayo {

SlopesModelFit fitSlopesModel(std::span<const PatientSeries> patients, int groups) {
  AnalysisFit a = analyseReplicate(patients, groups, AnalysisModel::RandomSlopes, DfRule::Classical);
  SlopesModelFit fit;
  fit.status = a.status;
  fit.problem = std::move(a.reason);
  fit.groups = a.groups;
  fit.observations = a.observations;
  fit.patients = a.patients;
  fit.fixed = std::move(a.fixed);
  fit.slopeDifferences = std::move(a.comparisons);
  fit.slopesF = a.global.f;
  fit.slopesNumDf = a.global.numDf;
  fit.slopesDenDf = a.global.denDf;
  fit.slopesP = a.global.p;
  // Variance entries are read by position, unchecked: the analysis must supply four or more in
  // this order, whatever its status.
  fit.sdIntercept = a.variance[0].value;
  fit.sdSlope = a.variance[1].value;
  fit.correlation = a.variance[2].value;
  fit.sdResidual = a.variance[3].value;
  fit.logLikelihoodReml = a.logLikelihoodReml;
  fit.iterations = a.iterations;
  return fit;
}

}  // namespace simensayo
