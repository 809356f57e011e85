#pragma once
// The analyses a replicate can be given, and the degrees-of-freedom rules:
// the one place where they are listed. A new model is a fitting function
// that returns a FinishedFit, plus one line in analyses.cpp naming what it
// compares (an estimand of the list below, or a new one).

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/analysis_fit.h"
#include "analysis/covariance_structure.h"
#include "analysis/df_rules.h"
#include "analysis/finished_fit.h"
#include "analysis/replicate_data.h"

namespace simensayo {

enum class AnalysisModel {
  RandomSlopes,  // the slope of each group, a random intercept and slope per patient
  Mmrm,          // a mean per group and visit, an unstructured covariance of the visits
  AdjustedMmrm,  // the change from baseline on baseline x visit and group x visit (adjusted_mmrm.h)
};

// What an analysis compares between group g and group 1. The truth of each
// kind is made from the design in power/study_analysis.cpp.
enum class EstimandKind {
  SlopeDifference,      // the slope of group g minus that of group 1
  LastVisitDifference,  // the mean of group g minus that of group 1 at the last visit
  // The change from baseline of group g minus that of group 1 at the last
  // visit, at the same baseline.
  AdjustedChangeDifference,
};

struct Estimand {
  EstimandKind kind;
  const char* truthLabel;   // the summary's row of the true difference
  const char* globalLabel;  // the summary's column of the F test of every comparison
  const char* measure;      // what a plot of the estimates measures
  // Whether a constant shift between groups (the model without mixed
  // terms) is a difference it sees.
  bool seesShift;
};

inline constexpr Estimand kSlopeDifference{EstimandKind::SlopeDifference, "diferencia de pendientes real",
                                           "F pendientes", "Diferencia de pendientes", false};
inline constexpr Estimand kLastVisitDifference{EstimandKind::LastVisitDifference, "diferencia real (última visita)",
                                               "F última visita", "Diferencia en la última visita", true};
inline constexpr Estimand kAdjustedChangeDifference{
    EstimandKind::AdjustedChangeDifference, "diferencia real (cambio ajustado)", "F cambio última visita",
    "Diferencia del cambio ajustado por el basal en la última visita", true};

// How an analysis models the means of a group, for its power by formula:
// every group has fixed effects of its own, and each visit a row of them.
struct MeanModel {
  int (*effects)(int visits);
  // Visit v's row (v = 1 .. visits, at time `time`) into row[0 .. effects).
  void (*row)(int visit, int visits, double time, double* row);
  // The effect whose difference between groups the estimand is.
  int (*compared)(int visits);
  // The classical df of a fit of so many lines, patients, groups and visits.
  double (*classicalDf)(double lines, double patients, int groups, int visits);
  // Whether so many patients tell the covariance the fit estimates.
  bool (*covarianceTold)(double patients, int groups, int visits);
  // Whether each group's mean is a line in time, so that a group needs data
  // at two times (else a mean per visit, which needs data at each visit).
  bool lineInTime;
  // Whether the model is of the visits after the first given the first
  // (the baseline a covariate): its rows, effects and df are then of the
  // later visits, and a closed form takes their covariance given the first.
  bool givenBaseline = false;
};

// The structure is that of the visits' covariance, for a model that has one
// (takesStructure); the others leave it.
using ModelFitFunction = std::unique_ptr<FinishedFit> (*)(std::span<const PatientSeries> patients, int groups,
                                                          CovarianceStructure structure);

struct AnalysisModelEntry {
  AnalysisModel model;
  const char* word;     // in files and options
  const char* caption;  // as a window shows it
  // Whether a covariance structure of covariance_structure.h is its
  // choice; the caption of a fit with a structure other than the
  // unstructured one (its caption's) names it as `structuredCaption`
  // followed by the structure's label and ")" (analysisCaption).
  bool takesStructure;
  const char* structuredCaption;
  ModelFitFunction fit;
  const Estimand* estimand;  // what it compares
  MeanModel means;
  // Whether its fit gives the cluster sandwich its patients
  // (FinishedFit::sandwichBlocks): robust standard errors.
  bool robust;
};

struct DfRuleEntry {
  DfRule rule;
  const char* word;
  const char* caption;
};

std::span<const AnalysisModelEntry> analysisModels();
std::span<const DfRuleEntry> dfRules();

const AnalysisModelEntry& analysisModel(AnalysisModel model);
const DfRuleEntry& dfRule(DfRule rule);
// The entry of a word ("mmrm", "kenward_roger"); null for a word of none.
const AnalysisModelEntry* findAnalysisModel(std::string_view word);
const DfRuleEntry* findDfRule(std::string_view word);

// What a study fits every replicate with: a model, tested under a rule,
// with its covariance structure (for a model that takes one; the
// unstructured covariance for the others), on the model-based standard
// errors or (robust) on the bias-reduced cluster sandwich
// (analysis/robust_rule.h).
struct AnalysisChoice {
  AnalysisModel model = AnalysisModel::RandomSlopes;
  DfRule rule = DfRule::Classical;
  bool robust = false;
  CovarianceStructure structure = CovarianceStructure::Unstructured;
  bool operator==(const AnalysisChoice&) const = default;
};

// The analysis as the summary and the plots name it: the model's caption,
// with the structure for a model that takes one.
std::string analysisCaption(const AnalysisChoice& choice);
// The analysis in the words of files and options: "mmrm con grados de
// libertad kenward_roger", with its structure where it is not the
// unstructured one ("... y covarianza ar1") and "y errores robustos".
std::string analysisWords(const AnalysisChoice& choice);

// The analysis of one replicate: the model's fit, tested under the rule.
// REQUIRES: groups >= 1. Never throws for bad data.
AnalysisFit analyseReplicate(std::span<const PatientSeries> patients, int groups,
                             AnalysisModel model = AnalysisModel::RandomSlopes, DfRule rule = DfRule::Classical);
// visit: the visit number (1 = V0) a model with a mean per visit compares
// the groups at; 0, its own (the last). A fit without that visit is `no`.
AnalysisFit analyseReplicate(std::span<const PatientSeries> patients, int groups, const AnalysisChoice& choice,
                             int visit = 0);

}  // namespace simensayo
