/*
 * Runs a power study from a window's texts and words its outcome for the screen. runPowerStudy
 * reads the texts first, then sends the design to one of two simulations: the one by visits when
 * the texts hold a marginal design, the general model otherwise. What the run leaves behind is
 * gathered into a PowerStudyResult, from which powerStudyText and studyDesignNote build their
 * texts without running anything again. The two tables supply the controls, with their starting
 * texts, that such a study reads.
 */
#include "power/power_study.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/robust_rule.h"
#include "common/interruption.h"
#include "common/regional_settings.h"
#include "common/run_failure.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/window_controls.h"
#include "marginal_model/window_controls.h"
#include "power/marginal_power.h"
#include "power/replicate_precision.h"
#include "power/study_analysis.h"
#include "stream/missing_values.h"

namespace simensayo {
namespace {

// Reads through outcome.summary, so the run must have set it. shiftModel comes from the general
// model's formula, and runPowerStudy overrides it for a study by visits.
PowerSummary summaryOf(const PowerRunOutcome& outcome, const GeneralModelInputs& in, AnalysisChoice analysis) {
  PowerSummary summary = outcome.summary->summary();
  summary.analysis = analysis;
  summary.shiftModel = in.formula == Formula::NoMixedTerms;
  return summary;
}

}  // namespace

const WindowTable& powerTable() {
  // Built once, on the first call, and static like the table made from it, because callers get a
  // reference.
  static const std::vector<ControlSpec> controls = [] {
    const WindowTable& form2 = form2Table();
    std::vector<ControlSpec> c(form2.controls.begin(), form2.controls.end());
    auto add = [&](const char16_t* name, const char16_t* text) {
      // A control that Form2 already lists keeps its own kind and starting text; the one given
      // here is dropped.
      const bool has = std::any_of(c.begin(), c.end(), [&](const ControlSpec& s) { return TextView(s.name) == name; });
      if (!has) c.push_back({name, ControlKind::Text, text});
    };
    add(u"txtNivel", u"0,05");
    add(u"txtResultados", u"Potencia.csv");
    for (const ControlSpec& option : analysisControls()) c.push_back(option);
    // The power curve's (power/sample_size_study.h).
    add(u"txtTamanos", u"10; 20; 30; 40; 50; 60; 80; 100");
    add(u"txtPotenciaObjetivo", u"0,8");
    add(u"txtCurva", u"CurvaPotencia.csv");
    return c;
  }();
  static const WindowTable table{u"Form2", controls};
  return table;
}

const WindowTable& marginalPowerTable() {
  static const std::vector<ControlSpec> controls = [] {
    const WindowTable& visits = marginalModelTable();
    // Unlike powerTable, the additions below are not checked against the list, so a name given
    // here must not already be in marginalModelTable.
    std::vector<ControlSpec> c(visits.controls.begin(), visits.controls.end());
    c.push_back({u"txtNivel", ControlKind::Text, u"0,05"});
    c.push_back({u"txtResultados", ControlKind::Text, u"Potencia.csv"});
    for (const ControlSpec& option : analysisControls()) c.push_back(option);
    c.push_back({u"txtVisitaPrincipal", ControlKind::Text, u""});
    c.push_back({u"txtTamanos", ControlKind::Text, u"10; 20; 30; 40; 50; 60; 80; 100"});
    c.push_back({u"txtPotenciaObjetivo", ControlKind::Text, u"0,8"});
    c.push_back({u"txtCurva", ControlKind::Text, u"CurvaPotencia.csv"});
    return c;
  }();
  static const WindowTable table{kMarginalWindow, controls};
  return table;
}

std::string powerStudyText(const PowerStudyResult& result, char decimal) {
  std::string text = formatPowerSummary(result.summary, decimal);
  // Every part joins the text without its final line break, so that the "\n\n" before the next one
  // leaves exactly one blank line between them.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (const std::string shares = formatMissingValues(result.missing, result.monotone, decimal); !shares.empty())
    text += "\n\n" + shares.substr(0, shares.size() - 1);
  if (const std::string warning = studyPrecisionWarning(result.summary, static_cast<char16_t>(decimal));
      !warning.empty())
    text += "\n\n" + warning;
  // Done last, so that the note comes before the table, the missing values and the warning.
  if (result.interrupted)
    text =
        interruptedStudyNote(result.outcome.replicatesFitted, result.outcome.replicatesExpected, decimal) + "\n" + text;
  return text;
}

std::string analysisNote(const AnalysisChoice& a) {
  return "Análisis: " + analysisCaption(a) + "\nGrados de libertad: " + dfRule(a.rule).caption +
         (a.robust ? std::string("\n") + kRobustErrorsNote : std::string());
}

std::string studyDesignNote(const PowerStudyResult& result) {
  std::string s = analysisNote(result.summary.analysis);
  const std::vector<int>& n = result.groupSizes;
  // The sizes are empty when none could be read from the window; the note then ends with the
  // analysis.
  if (n.empty()) return s;
  s += "; ";
  if (std::all_of(n.begin(), n.end(), [&](int k) { return k == n.front(); })) {
    s += std::to_string(n.front());
  } else {
    for (size_t g = 0; g < n.size(); ++g) {
      // " y " goes before the last size and a comma before the others: 12, 15, 20 gives "12, 15 y
      // 20", and 12, 15 gives "12 y 15".
      if (g > 0) s += g + 1 == n.size() ? " y " : ", ";
      s += std::to_string(n[g]);
    }
  }
  return s + " pacientes por grupo";
}

namespace {

// A whole number with the group separator of messages every three digits.
std::string groupedWhole(long n, char decimal) {
  const std::string digits = std::to_string(n);
  const char group = static_cast<char>(RegionalSettings::withDecimal(static_cast<char16_t>(decimal)).group);
  // Skips the minus sign when separators are placed; without it -123456 would get one straight
  // after the sign, where six digits are left.
  const size_t start = n < 0 ? 1 : 0;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    // A separator follows a digit when a multiple of three digits remains: in 1234567 after the 1
    // (six left) and after the 4 (three left), and none after the last digit.
    const size_t left = digits.size() - 1 - i;
    if (i >= start && left > 0 && left % 3 == 0) out += group;
  }
  return out;
}

}  // namespace

std::string interruptedStudyNote(long fitted, long expected, char decimal) {
  return "Estudio interrumpido: " + groupedWhole(fitted, decimal) + " de " + groupedWhole(expected, decimal) +
         " réplicas ajustadas; el fichero de resultados conserva sus filas";
}

bool runPowerStudy(WindowState& window, RunEnvironment& env, const PowerStudyOptions& options,
                   PowerStudyResult& result) {
  // Must come before the texts are read, so that the design read below already has the patients
  // independent.
  forceIndependentPatients(window);

  std::optional<StudyInputs> study;
  double level = 0;
  // The level is taken inside the trap too, so a text that cannot be read ends the study here,
  // before a simulation starts.
  if (!runTrapped(env.screen, [&] {
        study.emplace(readStudyInputs(window, env.regional));
        level = study->level.get();
      }))
    return false;
  result.level = level;

  PowerRunOptions run;
  run.resultsPath = study->resultsFile;
  run.writeDataFile = options.writeDataFile;
  MissingValueCounter missing;
  // The run holds a plain pointer to the counter, which therefore has to outlive the simulation;
  // its counts are read once the run is over.
  run.observers.push_back(&missing);
  run.analysis = analysisChoice(*study);
  run.level = level;
  run.keepEstimates = options.keepEstimates;
  run.designBeside = options.designBeside;
  PowerRunOutcome& outcome = result.outcome;
  const GeneralModelInputs& in = study->design;
  bool ok = false;
  if (const std::optional<MarginalInputs>& visits = study->marginal) {
    // Sizes that cannot be read are passed over here instead of failing, since they only serve the
    // notes about the study; the simulation gets the design itself.
    if (visits->groups.ok())
      for (int g = 0; g < visits->groups.get(); ++g)
        if (visits->patients[static_cast<size_t>(g)].ok())
          result.groupSizes.push_back(visits->patients[static_cast<size_t>(g)].get());
    int primary = 0;
    if (!runTrapped(env.screen, [&] { primary = study->primaryVisit.get(); })) return false;
    ok = simulateMarginalPower(*visits, primary, run, env, outcome);
  } else {
    if (in.groups.ok())
      for (int g = 1; g <= std::min<int>(in.groups.get(), kTreatmentRows); ++g)
        if (in.patients[g - 1].ok()) result.groupSizes.push_back(in.patients[g - 1].get());
    ok = simulatePower(in, run, env, outcome);
  }
  // A failed run is given up unless it was stopped from outside after it had started; in that case
  // the replicates finished are still summarized below.
  if (!ok && !(outcome.started && interruptionCause() != 0)) return false;
  result.interrupted = !ok;
  const bool shown = runTrapped(env.screen, [&] {
    result.summary = summaryOf(outcome, in, run.analysis);
    // summaryOf took this from the general design's formula, which does not describe a study by
    // visits.
    if (study->marginal) result.summary.shiftModel = false;
    result.summarized = true;
    result.missing = missing.counts();
    result.monotone = study->marginal || in.dropout.monotone();
    // Needs the summary, the missing values and the interrupted flag set above. The message is
    // kept in the result even when it is not shown.
    result.message = powerStudyText(result, static_cast<char>(env.regional.decimal));
    if (options.showSummary) env.screen.showMessage(fromUtf8(result.message));
  });
  // A study cut short returns false although its summary was shown; callers tell it from a failure
  // by result.interrupted.
  return ok && shown;
}

}  // namespace simensayo
