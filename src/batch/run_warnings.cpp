/*
 * Decides which kind of run an order starts and prints that run's warnings before it begins.
 * Misread fields come first and, when strict, can stop the order; the dropout and shared-patient
 * warnings that follow never do.
 */
#include "batch/run_warnings.h"

#include <string_view>

#include "batch/terminal_text.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/study_inputs.h"
#include "notes/reading_notes.h"
#include "notes/shared_patients.h"

namespace simensayo {

std::optional<RunKind> runOfOrder(const Order& order) {
  const std::string_view name = order.name;
  if (name == "modelo-general" || name == "simulacion") return RunKind::GeneralModel;
  if (name == "potencia") return RunKind::Power;
  if (name == "tamano-muestral") return RunKind::SampleSize;
  if (name == "carga-viral") return RunKind::ViralLoad;
  if (name == "scripts") return RunKind::Scripts;
  if (name == "resumen-potencia") return RunKind::PowerSummary;
  if (name == "modelo-marginal") return RunKind::MarginalModel;
  return std::nullopt;
}

bool warnBeforeRun(const Order& order, const WindowState& window, const RegionalSettings& regional, bool strict,
                   std::ostream& err, bool fieldNotes) {
  // An order with no run has no readings to warn about and goes ahead.
  const std::optional<RunKind> run = runOfOrder(order);
  if (!run) return true;
  bool misread = false;
  // A text the run cannot read stops it with its own message; only what it
  // reads as something else is told here.
  for (const ReadingNote& note : readingNotes(window, *run, regional)) {
    // Without fieldNotes misread stays false, so strict cannot stop the order either.
    if (!note.misread || !fieldNotes) continue;
    misread = true;
    err << "simensayo-lote: " << (strict ? "" : "aviso: ") << terminalText(toUtf8(noteLine(note))) << "\n";
  }
  // Tested after the loop, so that every misread field is listed before the order stops.
  if (misread && strict) {
    err << "simensayo-lote: --estricto: no se ejecuta una orden con campos que se leen así\n";
    return false;
  }
  // The binding below is for the general-model window, so a run on the marginal window skips it
  // even when its kind matches.
  const bool generalModel = TextView(window.table().name) != kMarginalWindow;
  if (generalModel && (*run == RunKind::GeneralModel || *run == RunKind::Power || *run == RunKind::SampleSize)) {
    const ParametrosModelGeneral p = bindGeneralModel(window);
    for (const Text& warning : dropoutWarnings(p, readGeneralModelInputs(p, regional)))
      err << "simensayo-lote: aviso: " << terminalText(toUtf8(warning)) << "\n";
  }
  // These notes are advice even under strict: they come after its test and leave the result true.
  if (*run == RunKind::GeneralModel || *run == RunKind::ViralLoad)
    if (const std::optional<Text> shared = sharedPatientsNote(window))
      err << "simensayo-lote: aviso: " << terminalText(toUtf8(*shared)) << "\n";
  return true;
}

}  // namespace simensayo
