/*
 * Translates between the window's analysis options and an AnalysisChoice, and computes the true
 * difference each analysis estimates from a design's inputs. Options are numbered from 1 in the
 * order of the tables of models, df rules and structures, so an entry's position ties together its
 * option name, the index read from the window and the entry itself. trueDifferences looks up the
 * analysis's estimand in one of two tables of functions, for the general model or for the trial by
 * visits, and returns one value per group from group 2 on, each against group 1. The covariance
 * between visits serves the estimand that adjusts for the baseline.
 */
#include "power/study_analysis.h"

#include <cmath>

#include "analysis/robust_rule.h"
#include "common/reading.h"
#include "common/text.h"
#include "general_model/walk.h"

namespace simensayo {
namespace {

constexpr char16_t kAnalysis[] = u"optAnalisis";
constexpr char16_t kDfRule[] = u"optGradosLibertad";
constexpr char16_t kStructure[] = u"optCovarianza";
constexpr char16_t kRobust[] = u"chkRobusto";

// The option names, made once; the table's entries point into them.
struct Options {
  std::vector<Text> names;
  std::vector<ControlSpec> controls;
  Options() {
    const size_t models = analysisModels().size(), rules = dfRules().size(), structures = covarianceStructures().size();
    for (size_t i = 0; i < models; ++i) names.push_back(elementName(kAnalysis, i + 1));
    for (size_t i = 0; i < rules; ++i) names.push_back(elementName(kDfRule, i + 1));
    for (size_t i = 0; i < structures; ++i) names.push_back(elementName(kStructure, i + 1));
    // Every name is in place before the first c_str() is taken: a later push_back could move the
    // strings and leave the controls pointing at freed memory. The last field ticks the first
    // option of each group: with 3 models and 4 rules, those are indices 0, 3 and 7.
    for (size_t i = 0; i < names.size(); ++i)
      controls.push_back(
          {names[i].c_str(), ControlKind::Option, nullptr, i == 0 || i == models || i == models + rules ? 1 : 0});
    controls.push_back({kRobust, ControlKind::CheckBox, nullptr, 0});
  }
};

const Options& options() {
  // Built in place on the first call and handed out by reference; a copy of Options would hold
  // controls that point into the original's names.
  static const Options o;
  return o;
}

template <typename Entry>
size_t selected(const WindowState& window, TextView group, std::span<const Entry> entries) {
  // The first ticked option wins. A window without the group, or with nothing ticked in it, gets
  // entry 0, the one ticked by default.
  for (size_t i = 0; i < entries.size(); ++i) {
    const Text name = elementName(group, i + 1);
    if (window.has(name) && window.state(name) == 1) return i;
  }
  return 0;
}

template <typename Entry, typename Value>
size_t indexOf(std::span<const Entry> entries, Value Entry::*member, Value value) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].*member == value) return i;
  // A value that is not in the table is taken as the first entry, so the callers still name an
  // existing option.
  return 0;
}

std::vector<double> slopeTruth(const GeneralModelInputs& in, int highestGroup) {
  return in.trueSlopeDifferences(highestGroup);
}

std::vector<double> lastVisitTruth(const GeneralModelInputs& in, int highestGroup) {
  const int last = in.visits.get();
  // As the walk fails on them: a design without visits has no last one.
  if (last > kVisitRows) failTooManyVisits();
  if (last < 1)
    failInField(u"txtNumVisitas", ErrorKind::InvalidArgument,
                u"el MMRM compara la última visita y el diseño no tiene visitas");
  // Entry 0 is group 2; a highestGroup below 2 gives an empty list.
  std::vector<double> truth;
  for (int g = 2; g <= highestGroup; ++g) truth.push_back(in.trueMeanDifference(g, last));
  return truth;
}

std::vector<double> adjustedChangeTruth(const GeneralModelInputs& in, int highestGroup) {
  const int last = in.visits.get();
  if (last > kVisitRows) failTooManyVisits();
  // Visit 1 is the baseline here, so a change needs at least one visit after it.
  if (last < 2)
    failInField(u"txtNumVisitas", ErrorKind::InvalidArgument,
                u"el MMRM del cambio ajustado compara la última visita con el basal y el diseño no tiene visitas tras "
                u"el basal");
  // The slope of the last visit's value on the baseline's: their covariance over the baseline's
  // variance. With covariance 2 and variance 4 it is 0.5, so differences of 3 at the last visit
  // and 1 at the baseline give 3 - 0.5 = 2.5. Where modelCovariance is 0 between visits, this
  // equals the last visit's difference.
  const double gamma = modelCovariance(in, last, 1) / modelCovariance(in, 1, 1);
  std::vector<double> truth;
  for (int g = 2; g <= highestGroup; ++g)
    truth.push_back(in.trueMeanDifference(g, last) - gamma * in.trueMeanDifference(g, 1));
  return truth;
}

// The truth of each estimand, as the design makes its values.
struct EstimandTruth {
  EstimandKind kind;
  std::vector<double> (*truth)(const GeneralModelInputs& in, int highestGroup);
};
// An estimand without an entry here, or in kMarginalTruths for the trial by visits, makes
// trueDifferences return an empty list instead of failing.
constexpr EstimandTruth kTruths[] = {
    {EstimandKind::SlopeDifference, slopeTruth},
    {EstimandKind::LastVisitDifference, lastVisitTruth},
    {EstimandKind::AdjustedChangeDifference, adjustedChangeTruth},
};

// The least-squares slope of the means over the visits' times.
double typedSlope(const MarginalInputs& in, const std::vector<double>& means) {
  const int visits = in.visits.get();
  double tm = 0, ym = 0;
  for (int v = 0; v < visits; ++v) {
    tm += in.times[static_cast<size_t>(v)].get() / visits;
    ym += means[static_cast<size_t>(v)] / visits;
  }
  // Sum of products over sum of squares, both about the mean. Times 0, 1, 2 with means 1, 2, 4
  // give 3 / 2 = 1.5. At least two different times are needed, as stt is zero otherwise.
  double sty = 0, stt = 0;
  for (int v = 0; v < visits; ++v) {
    const double t = in.times[static_cast<size_t>(v)].get() - tm;
    sty += t * (means[static_cast<size_t>(v)] - ym);
    stt += t * t;
  }
  return sty / stt;
}

// Group g's typed mean at visit k less group 1's.
double typedDifference(const MarginalInputs& in, int g, int k) {
  // The group counts from 1 and the visit from 0, so k = 0 is the baseline.
  return in.means[static_cast<size_t>(g - 1)].get()[static_cast<size_t>(k)] - in.means[0].get()[static_cast<size_t>(k)];
}

// The trial by visits' truth of each estimand, from the typed means of
// group g (from 1) and group 1.
struct MarginalTruth {
  EstimandKind kind;
  double (*truth)(const MarginalInputs& in, int group, int primaryVisit);
};
constexpr MarginalTruth kMarginalTruths[] = {
    {EstimandKind::SlopeDifference,
     [](const MarginalInputs& in, int g, int) {
       // The slope uses every visit, so the primary visit is ignored.
       return typedSlope(in, in.means[static_cast<size_t>(g - 1)].get()) - typedSlope(in, in.means[0].get());
     }},
    {EstimandKind::LastVisitDifference, typedDifference},
    {EstimandKind::AdjustedChangeDifference,
     [](const MarginalInputs& in, int g, int k) {
       // The slope of visit k's value on the baseline's.
       const std::vector<double>& sd = in.sds.get();
       // The correlations are one flat list, row by row, so k * visits is row k, column 0: visit k
       // with the baseline. With 4 visits and k = 3 that is element 12.
       const double r = in.correlation.get()[static_cast<size_t>(k * in.visits.get())];
       // The same slope on the baseline as in adjustedChangeTruth, from a correlation instead of a
       // covariance: r = 0.5 with deviations 3 and 2 gives 0.75.
       const double gamma = r * sd[static_cast<size_t>(k)] / sd[0];
       return typedDifference(in, g, k) - gamma * typedDifference(in, g, 0);
     }},
};

}  // namespace

std::span<const ControlSpec> analysisControls() { return options().controls; }

Text analysisOption(AnalysisModel model) {
  return elementName(kAnalysis, indexOf(analysisModels(), &AnalysisModelEntry::model, model) + 1);
}

Text dfRuleOption(DfRule rule) { return elementName(kDfRule, indexOf(dfRules(), &DfRuleEntry::rule, rule) + 1); }

Text structureOption(CovarianceStructure structure) {
  return elementName(kStructure, indexOf(covarianceStructures(), &CovarianceStructureEntry::structure, structure) + 1);
}

namespace {

// A model's choice from the options' indices (0 where out of range); the
// structure only for a model that takes one.
AnalysisChoice choiceOf(size_t model, size_t rule, size_t structure) {
  const auto models = analysisModels();
  const auto rules = dfRules();
  const auto structures = covarianceStructures();
  AnalysisChoice choice;
  choice.model = models[model < models.size() ? model : 0].model;
  choice.rule = rules[rule < rules.size() ? rule : 0].rule;
  // Otherwise the structure keeps its default, so an option the model does not use cannot make two
  // choices differ.
  if (analysisModel(choice.model).takesStructure)
    choice.structure = structures[structure < structures.size() ? structure : 0].structure;
  return choice;
}

}  // namespace

AnalysisChoice analysisChoice(const WindowState& window) {
  AnalysisChoice choice = choiceOf(selected(window, kAnalysis, analysisModels()), selected(window, kDfRule, dfRules()),
                                   selected(window, kStructure, covarianceStructures()));
  // A window without the box counts as classic standard errors.
  choice.robust = window.has(kRobust) && window.state(kRobust) == 1;
  return choice;
}

AnalysisChoice analysisChoice(const StudyInputs& in) {
  // A negative index would turn into a huge size_t, which choiceOf takes as out of range and
  // replaces by the first entry.
  AnalysisChoice choice =
      choiceOf(static_cast<size_t>(in.analysis), static_cast<size_t>(in.dfRule), static_cast<size_t>(in.covariance));
  choice.robust = in.robust;
  return choice;
}

void checkRobustChoice(const AnalysisChoice& choice) {
  if (!choice.robust) return;
  // The model is checked before the df rule: for an analysis without robust errors, changing the
  // rule would not help, so that message has to come first.
  const AnalysisModelEntry& model = analysisModel(choice.model);
  if (!model.robust)
    failInField(kRobust, ErrorKind::InvalidArgument,
                u"los errores estándar robustos (chkRobusto) son de los MMRM: el análisis " +
                    fromUtf8(std::string("'") + model.caption + "'") + u" (" + analysisOption(choice.model) +
                    u") no los tiene; desmarque chkRobusto o elija un MMRM");
  if (!robustRule(choice.rule))
    failInField(kRobust, ErrorKind::InvalidArgument,
                u"los errores estándar robustos (chkRobusto) no tienen la corrección de Kenward-Roger (" +
                    dfRuleOption(choice.rule) +
                    u"): elija Satterthwaite (los grados de libertad del sandwich) o los clásicos");
}

// Visits count from 1. On the diagonal it is the full variance of group 1 at that visit.
double modelCovariance(const GeneralModelInputs& in, int u, int v) {
  if (u == v) {
    const double sd = in.modelSd(1, u);
    return sd * sd;
  }
  // Under the other formulas nothing links two visits of a patient, so different visits have
  // covariance 0.
  if (in.formula != Formula::MixedWithPatients) return 0.0;
  const double sa = in.effectSd[0].get(), sb = in.effectSd[1].get();
  const double c = in.dispersion.get()(1, 2);
  const double tu = in.times[u - 1].get(), tv = in.times[v - 1].get();
  // The covariance of a + b·tu and a + b·tv, with a and b of deviations sa and sb and correlation
  // c. With sa = 2, sb = 1, c = 0.5 and times 0 and 2 it is 4 + 2 + 0 = 6.
  return sa * sa + (tu + tv) * sa * sb * c + tu * tv * sb * sb;
}

std::vector<double> trueDifferences(const MarginalInputs& in, AnalysisModel model, int highestGroup, int primaryVisit) {
  const int groups = in.groups.get();
  for (const MarginalTruth& t : kMarginalTruths)
    if (t.kind == analysisModel(model).estimand->kind) {
      std::vector<double> truth;
      // The list has an entry up to highestGroup whatever the design holds, with NaN beyond its
      // groups, whose means must not be read. With 3 groups and highestGroup 5, groups 4 and 5 are
      // NaN.
      for (int g = 2; g <= highestGroup; ++g)
        truth.push_back(g <= groups ? t.truth(in, g, primaryVisit) : std::nan(""));
      return truth;
    }
  return {};
}

std::vector<double> trueDifferences(const StudyInputs& in, AnalysisModel model, int highestGroup) {
  // Passed on unchanged as the index k of typedDifference, so it counts from 0.
  if (in.marginal) return trueDifferences(*in.marginal, model, highestGroup, in.primaryVisit.get());
  return trueDifferences(in.design, model, highestGroup);
}

std::vector<double> trueDifferences(const GeneralModelInputs& in, AnalysisModel model, int highestGroup) {
  for (const EstimandTruth& t : kTruths)
    if (t.kind == analysisModel(model).estimand->kind) return t.truth(in, highestGroup);
  return {};
}

int primaryVisit(const GeneralModelInputs& in, AnalysisModel model) {
  const EstimandKind kind = analysisModel(model).estimand->kind;
  // Zero means no single visit: a slope uses them all. ok() is asked before get(), so an
  // unreadable number of visits gives 0 here and no error.
  if (kind == EstimandKind::SlopeDifference || !in.visits.ok()) return 0;
  const int last = in.visits.get();
  // Counts from 1, and a number of visits outside the window's rows gives 0, where the truth
  // functions of the MMRMs throw.
  return last >= 1 && last <= kVisitRows ? last : 0;
}

}  // namespace simensayo
