#include "analysis/analyses.h"

#include "analysis/mmrm_model.h"
#include "analysis/slopes_model.h"

namespace simensayo {
namespace {

constexpr AnalysisModelEntry kModels[] = {
    {AnalysisModel::RandomSlopes, "pendientes", "Pendientes aleatorias (intercepto y pendiente por paciente)",
     fitSlopes, &kSlopeDifference},
    {AnalysisModel::Mmrm, "mmrm", "MMRM (visita categórica, covarianza no estructurada)", fitMmrm,
     &kLastVisitDifference},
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
  return kModels[0];
}

const DfRuleEntry& dfRule(DfRule rule) {
  for (const DfRuleEntry& e : kDfRules)
    if (e.rule == rule) return e;
  return kDfRules[0];
}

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
  return testFit(*analysisModel(model).fit(patients, groups), rule);
}

}  // namespace simensayo
