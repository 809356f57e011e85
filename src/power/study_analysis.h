#pragma once
// The analysis a power study fits every replicate with, as the general-model
// window chooses it ("Análisis": optAnalisis(1), (2), ...; "Grados de
// libertad": optGradosLibertad(1), (2), ...; "Covarianza":
// optCovarianza(1), (2), ... for a model that takes a structure; one option
// per model, rule and structure of analysis/analyses.h and
// analysis/covariance_structure.h, in their order, the first of each the
// default), and the truth each analysis is compared with.

#include <span>
#include <vector>

#include "analysis/analyses.h"
#include "common/text.h"
#include "common/window_state.h"
#include "general_model/inputs.h"
#include "general_model/study_inputs.h"
#include "marginal_model/inputs.h"

namespace simensayo {

// The controls of the choice: optAnalisis(i), optGradosLibertad(i),
// optCovarianza(i), then chkRobusto ("Errores estándar robustos (sandwich)":
// the tests on the bias-reduced cluster sandwich, analysis/robust_rule.h;
// off by default).
std::span<const ControlSpec> analysisControls();

// The option of a model ("optAnalisis(2)" for the MMRM) and of a df rule.
Text analysisOption(AnalysisModel model);
Text dfRuleOption(DfRule rule);
Text structureOption(CovarianceStructure structure);

// The window's choice. A group with no option selected, or a window without
// the options, takes the first (the slopes model, the classical df).
AnalysisChoice analysisChoice(const WindowState& window);
// The same as the study's texts read it.
AnalysisChoice analysisChoice(const StudyInputs& in);

// Fails, naming chkRobusto, where robust standard errors are asked of a
// model without them (the random-slopes model) or with Kenward-Roger's
// rule, whose adjustment is of the model-based covariance.
void checkRobustChoice(const AnalysisChoice& choice);

// What the analysis estimates in comparison g = 2..highestGroup, as the
// design makes its values: the slope difference for the slopes model
// (trueSlopeDifference: 0 under formula 3, whose treatment is a shift); for
// the MMRM the difference of the means at the last visit (txtNumVisitas):
// trueMeanDifference(g, last visit), the slope difference times that
// visit's time under formulas 1 and 2, the group's shift under formula 3.
// Throws the RunError the run raises on the fields it takes (for the MMRM, a
// visit count the run cannot take besides).
// For the adjusted MMRM the difference in the change at the last visit at
// the same baseline: trueMeanDifference(g, last) less gamma times
// trueMeanDifference(g, 1), gamma the slope of the last visit's value on the
// first's in the model's covariance (modelCovariance; 0 under formulas 2
// and 3, whose values are drawn afresh at each visit), the plain difference
// at the last visit wherever the groups start alike.
std::vector<double> trueDifferences(const GeneralModelInputs& in, AnalysisModel model, int highestGroup);

// The visit the analysis's comparisons are at, for the results file: the
// last (txtNumVisitas) for the MMRMs; 0 for an analysis that compares no
// visit, or where the visits cannot be read (the run fails on them).
int primaryVisit(const GeneralModelInputs& in, AnalysisModel model);

// The model's covariance of a patient's values at visits u and v (1-based)
// in group 1: formula 1's intercept and slope with their covariance, and on
// the diagonal the model's variance of a value (formulas 2 and 3 draw each
// value afresh: 0 off it). Throws the RunError of a field it cannot read.
double modelCovariance(const GeneralModelInputs& in, int u, int v);

// The same for the trial by visits, from its typed means: for the slopes
// model the least-squares slope of group g's means over the visits' times
// less group 1's; for the MMRM the difference of the means at the primary
// visit (k of txtVisita(k)); for the adjusted MMRM the difference of the
// changes from baseline there at the same baseline, d_k - gamma d_0 with
// gamma = Sigma_k0 / Sigma_00 of the typed covariance. A group beyond the
// design's has NaN. Throws
// the RunError of a field it takes.
std::vector<double> trueDifferences(const MarginalInputs& in, AnalysisModel model, int highestGroup, int primaryVisit);

// The truth of a study's texts, whichever design they are.
std::vector<double> trueDifferences(const StudyInputs& in, AnalysisModel model, int highestGroup);

}  // namespace simensayo
