#include "analysis/analyses.h"

#include <string>

#include "analysis/adjusted_mmrm.h"
#include "analysis/mmrm_model.h"
#include "analysis/robust_rule.h"
#include "analysis/slopes_model.h"

namespace simensayo {
namespace {

// A line in time per group: its intercept and its slope (compared).
constexpr MeanModel kLineInTime{
    [](int) { return 2; },
    [](int, int, double time, double* row) {
      row[0] = 1.0;
      row[1] = time;
    },
    [](int) { return 1; },
    // Within patients: the lines less a mean per patient and a slope per group.
    [](double lines, double patients, int groups, int) { return lines - patients - groups; },
    [](double, int, int) { return true; },
    true,
};

// A mean per group and visit; the last visit's is compared.
constexpr MeanModel kMeanPerVisit{
    [](int visits) { return visits; },
    [](int visit, int visits, double, double* row) {
      for (int v = 1; v <= visits; ++v) row[v - 1] = v == visit ? 1.0 : 0.0;
    },
    [](int visits) { return visits - 1; },
    // Residual: the lines less a mean per group and visit.
    [](double lines, double, int groups, int visits) { return lines - static_cast<double>(groups) * visits; },
    // The unstructured covariance needs as many patients beyond the groups
    // as visits.
    [](double patients, int groups, int visits) { return patients - groups >= visits; },
    false,
};

// A mean per group and later visit and a slope of the baseline per later
// visit (`visits` the later ones); the last visit's mean is compared.
constexpr MeanModel kChangeGivenBaseline{
    [](int visits) { return visits; },
    kMeanPerVisit.row,
    [](int visits) { return visits - 1; },
    // Residual: the lines less a mean per group and visit and the slopes.
    [](double lines, double, int groups, int visits) { return lines - static_cast<double>(groups + 1) * visits; },
    // The covariance given the baseline needs a patient more.
    [](double patients, int groups, int visits) { return patients - groups - 1 >= visits; },
    false,
    true,
};

std::unique_ptr<FinishedFit> slopesFit(std::span<const PatientSeries> patients, int groups, CovarianceStructure) {
  return fitSlopes(patients, groups);
}

constexpr AnalysisModelEntry kModels[] = {
    {AnalysisModel::RandomSlopes, "pendientes", "Pendientes aleatorias (intercepto y pendiente por paciente)", false,
     nullptr, slopesFit, &kSlopeDifference, kLineInTime, false},
    {AnalysisModel::Mmrm, "mmrm", "MMRM (visita categórica, covarianza no estructurada)", true,
     "MMRM (visita categórica, ", fitMmrm, &kLastVisitDifference, kMeanPerVisit, true},
    {AnalysisModel::AdjustedMmrm, "mmrm_ajustado", "MMRM del cambio ajustado por el basal", true,
     "MMRM del cambio ajustado por el basal (", fitAdjustedMmrm, &kAdjustedChangeDifference, kChangeGivenBaseline,
     true},
};

constexpr DfRuleEntry kDfRules[] = {
    {DfRule::Classical, "clasicos", "Clásicos (entre/dentro; residuales en MMRM)"},
    {DfRule::Satterthwaite, "satterthwaite", "Satterthwaite"},
    {DfRule::KenwardRoger, "kenward_roger", "Kenward-Roger"},
};

}  // namespace

std::span<const AnalysisModelEntry> analysisModels() { return kModels; }
std::span<const DfRuleEntry> dfRules() { return kDfRules; }

const AnalysisModelEntry& analysisModel(AnalysisModel model) {
  for (const AnalysisModelEntry& e : kModels)
    if (e.model == model) return e;
  // A value without a row gets the first entry, so a new enumerator left out of the table would be
  // fitted as random slopes.
  return kModels[0];
}

const DfRuleEntry& dfRule(DfRule rule) {
  for (const DfRuleEntry& e : kDfRules)
    if (e.rule == rule) return e;
  return kDfRules[0];
}

// The match is exact and case-sensitive; the pointer leads into the static table, so nobody frees
// it.
const AnalysisModelEntry* findAnalysisModel(std::string_view word) {
  for (const AnalysisModelEntry& e : kModels)
    if (word == e.word) return &e;
  return nullptr;
}

const DfRuleEntry* findDfRule(std::string_view word) {
  for (const DfRuleEntry& e : kDfRules)
    if (word == e.word) return &e;
  return nullptr;
}

AnalysisFit analyseReplicate(std::span<const PatientSeries> patients, int groups, AnalysisModel model, DfRule rule) {
  return testFit(*analysisModel(model).fit(patients, groups, CovarianceStructure::Unstructured), rule);
}

AnalysisFit analyseReplicate(std::span<const PatientSeries> patients, int groups, const AnalysisChoice& choice,
                             int visit) {
  const std::unique_ptr<FinishedFit> fit = analysisModel(choice.model).fit(patients, groups, choice.structure);
  if (visit > 0 && !fit->compareAtVisit(visit)) {
    // Its rows untested, as a fit that failed.
    fit->summary.status = FitStatus::NotConverged;
    fit->summary.reason = "el análisis no compara en la visita " + std::to_string(visit);
    return testFit(*fit, choice.rule);
  }
  return choice.robust ? testFitRobust(*fit, choice.rule) : testFit(*fit, choice.rule);
}

std::string analysisCaption(const AnalysisChoice& choice) {
  const AnalysisModelEntry& e = analysisModel(choice.model);
  if (!e.takesStructure || choice.structure == CovarianceStructure::Unstructured) return e.caption;
  return std::string(e.structuredCaption) + covarianceStructure(choice.structure).label + ")";
}

std::string analysisWords(const AnalysisChoice& choice) {
  std::string out =
      std::string(analysisModel(choice.model).word) + " con grados de libertad " + dfRule(choice.rule).word;
  if (choice.structure != CovarianceStructure::Unstructured)
    out += std::string(" y covarianza ") + covarianceStructure(choice.structure).word;
  if (choice.robust) out += " y errores robustos";
  return out;
}

}  // namespace simensayo
