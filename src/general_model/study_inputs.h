#pragma once
// The texts of a power study beside its design, read once: the level, the
// power curve's target and sizes, the analysis and its df rule as the
// window's options choose them, and the files. The power study, the curve,
// the summary of results files and the designs beside them take it; nothing
// else reads those texts. Each reading is its value or its failure, raised
// where the study first needs it (common/reading.h), so that each order
// fails where it always has.

#include <optional>
#include <vector>

#include "common/design_limits.h"
#include "common/reading.h"
#include "common/regional_settings.h"
#include "common/text.h"
#include "common/window_state.h"
#include "general_model/inputs.h"
#include "marginal_model/inputs.h"

namespace simensayo {

struct StudyInputs {
  GeneralModelInputs design;  // the general-model run of the window's texts
  // The trial by visits' design, for a window of its texts (FormVisitas), in
  // place of design; the study runs it and takes its truth from its means.
  std::optional<MarginalInputs> marginal;
  // txtVisitaPrincipal (the trial by visits): the visit k of txtVisita(k)
  // the MMRMs compare, 1 .. txtNumVisitas - 1; empty: the last.
  Reading<int> primaryVisit;
  Reading<double> level;            // txtNivel (significanceLevel)
  Reading<double> target;           // txtPotenciaObjetivo (targetPower)
  Reading<std::vector<int>> sizes;  // txtTamanos (readSampleSizes)
  // The options selected, counted from 0: optAnalisis(analysis + 1),
  // optGradosLibertad(dfRule + 1) and optCovarianza(covariance + 1); 0 where
  // none of a group is (the first).
  int analysis = 0, dfRule = 0, covariance = 0;
  bool equalGroups = true;  // chkNumPac: the curve's groups grow alike
  bool robust = false;      // chkRobusto: robust standard errors
  Text resultsFile;         // txtResultados
  Text curveFile;           // txtCurva

  // The fields the study's run meets (GeneralModelInputs::fieldsRead),
  // with the level, and for a curve its target.
  std::vector<FieldOfRun> fieldsRead(InputsUse use) const;
};

// The window of the trial by visits' designs and studies.
inline constexpr char16_t kMarginalWindow[] = u"FormVisitas";

// regional: the separators the design is read with (the run's own: a design
// beside a results file with the options it was written with).
StudyInputs readStudyInputs(const WindowState& window, const RegionalSettings& regional);

// txtNivel: the significance level, tolerant reading; fails with
// InvalidArgument outside (0, 1).
double significanceLevel(TextView nivel);

// txtTamanos: whole numbers of patients per group between ';' (blanks
// around each are left out), in ascending order whatever order they were
// typed in. Fails with InvalidArgument, naming txtTamanos and the size, on
// an empty list or size, a size that is not a whole number, one below 2 or
// above kLargestGroupSize, and a size given twice.
std::vector<int> readSampleSizes(TextView text);

// txtPotenciaObjetivo: tolerant reading; fails outside (0, 1), saying what
// was read when it is not what was typed ("0.8" is 8).
double targetPower(TextView text);

}  // namespace simensayo
