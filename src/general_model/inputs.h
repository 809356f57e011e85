#pragma once
// A general-model design read once from its parameter record: every count,
// time, slope and reading the run, a power study, the summary's truth and a
// plot take, each its value or the failure that the run raises where it
// first uses it (common/reading.h). Nothing else reads those texts.
// Immutable once read, so the threads that make lines share it.

#include <array>
#include <cstdint>
#include <vector>

#include "common/data_format.h"
#include "common/design_limits.h"
#include "common/reading.h"
#include "common/regional_settings.h"
#include "common/text.h"
#include "effects/matrix.h"
#include "general_model/dropout_rule.h"
#include "general_model/format_context.h"
#include "general_model/parameters.h"
#include "general_model/slopes.h"

namespace simensayo {

enum class Formula {
  MixedWithPatients,  // formula 1: alfa + a + (h + d + b) T + e
  MixedGeneric,       // formula 2: the generic draw + (h + d) T
  NoMixedTerms,       // formula 3: the generic draw + the group's shift + z sqrt(1 - rho) + e
};

// What a run does with the design: make its lines; fit them too (a power
// study, whose fit takes the time of every visit); or draw a power curve,
// whose sizes stand for txtNumCasos.
enum class InputsUse { Lines, Fit, Curve };

// A field a run reads, and how. valueUsed false: a field whose reading the
// run meets, and fails on when it cannot be read, but whose value reaches
// nothing the run writes (the random effects under formulas 2 and 3).
struct FieldOfRun {
  FieldRead read;
  bool valueUsed = true;
};

struct GeneralModelInputs {
  GeneralModelWindow window = GeneralModelWindow::Form2;
  DataFormat format = DataFormat::Text;
  Text dataFile;     // txtBaseDatos as typed
  Text dropoutText;  // txtAbanonosGenerales as typed (the text file's header)
  Formula formula = Formula::MixedWithPatients;
  bool independentPatients = false;  // effects of their own for every patient

  // Read before the data file is opened, in the order the run needs them.
  Reading<double> replicates;                      // txtNumReplicas, leading-number reading
  int16_t dispersionKind = 0;                      // nTipusMatriu
  Reading<Matrix> dispersion;                      // the 2 x 2 matrix of the intercept and slope
  Reading<int32_t> cases;                          // txtNumCasos, 32-bit (the effects matrix); never negative
  Reading<float> effectMean[2], effectSd[2];       // txtMedia and txtSdv of the intercept (0) and slope (1)
  Reading<float> visitSlope;                       // h: txtEfectoMedioVisita(1) over txtVisita(1)
  Reading<int16_t> groups;                         // txtNumGrupos; fewer than one fails
  Reading<float> treatmentSlopes[kTreatmentRows];  // d(g) at g - 1: txtEffectSize(g - 1) over txtVisita(1)

  // Read when the replicate loop starts, and by the lines.
  // 16-bit rounding of replicates; 32-bit with patients of their own, where
  // each replicate is a trial of its own and a study may want 100,000.
  Reading<int32_t> replicateCount;
  Reading<float> replicateSd;                 // the generic draw's sd, at each replicate
  Reading<int16_t> visits;                    // txtNumVisitas
  Reading<int16_t> patients[kTreatmentRows];  // of group g at g - 1
  Reading<double> mu, errorMean, errorSd;
  Reading<double> times[kVisitRows];  // txtVisita(v - 1): the time of visit v
  Reading<double> correlations[kVisitRows];
  Reading<double> shifts[kTreatmentRows];  // formula 3: txtEffectSize(g - 1), regional reading
  DropoutRule dropout;

  // The fields whose readings a run of this design meets, each with how it
  // is read and whether its value reaches what the run writes (the notes of
  // src/notes are made from them); a field read and never met (the
  // correlations under formula 1) is left out.
  std::vector<FieldOfRun> fieldsRead(InputsUse use) const;

  // The first field whose value, read in 64 bits, the lines of the formula
  // take into a 32-bit float although it lies beyond one (Mu=1E39): what a
  // line's overflow of no field comes from. Empty when none does.
  Text fieldBeyondSingle() const;

  // Whether every field the lines of this formula read was read: then no
  // line fails on a reading, and the lines may be made in any order.
  bool lineFieldsRead() const;

  // The failures of reading that the run of replicates first..last meets
  // before its first patient's lines are whole (at the replicate loop's
  // start, the first replicate's counts, and every field the first
  // patient's lines read): see CertainFailures.
  CertainFailures failuresBeforeFirstLines(int first = 1, int last = INT32_MAX) const;

  // Raises what the fit of every replicate of a study is certain to fail on,
  // whatever its draws, so that the study fails before it takes any file: no
  // visits; one visit, or a group with data at one visit only (slopes: the
  // analysis estimates slopes); a group with no data (a dropout of 100 % at
  // every visit where it is not observed anyway: V0 in monotone mode), or,
  // for the MMRM, none at a visit where other groups have data; every group
  // of one patient (patientsOfTexts: the sizes are the texts', not a
  // curve's). A reading that fails is left to the run.
  void checkEveryReplicateFits(bool slopes, bool patientsOfTexts) const;

  // The time of visit v, NaN where it cannot be read.
  double timeOrNaN(int visit) const;

  // The format objects' context (general_model/formats.h).
  GeneralModelFormatContext formatContext(const RegionalSettings& regional) const;

  // The data lines of a complete run, or -1 when a count cannot be read.
  // replicatesFrom..To: the replicates the run writes (a range of them).
  int64_t expectedLines(int replicatesFrom = 1, int replicatesTo = INT32_MAX) const;
  // The data lines of one replicate, or -1 when a count cannot be read.
  int64_t linesPerReplicate() const;

  // The truth of the design, as the model makes its values. Each throws the
  // failure the run raises for the fields it takes (a time of V1 of 0, a
  // group beyond the five rows).
  //
  // The slope of group g minus that of group 1: under formulas 1 and 2
  // d(g) - d(1) (the run's 32-bit slopes); under formula 3 0, since the
  // treatment is a constant shift.
  double trueSlopeDifference(int group) const;
  // g = 2 .. highestGroup.
  std::vector<double> trueSlopeDifferences(int highestGroup) const;
  // The mean of group g minus that of group 1 at visit v: the slope
  // difference times the visit's time (formulas 1 and 2), the shift of g
  // minus that of group 1 (formula 3).
  double trueMeanDifference(int group, int visit) const;
  // The model's mean of group g at visit v: the random effects, the error
  // and the fresh draw of formula 3 at their means.
  double expectedMean(int group, int visit) const;
  // The model's sd of a value of group g at visit v, over the patients'
  // effects and the line's draws: under formula 1 the intercept's and the
  // slope's (with their covariance) at the visit's time and the error's;
  // under formula 2 the generic sd; under formula 3 the generic draw's, the
  // fresh draw's sqrt(1 - rho) and the error's.
  double modelSd(int group, int visit) const;
};

// Why the dropout's mechanism cannot run as typed (one that depends on the
// value in the intermittent mode), or empty. The run fails with it before
// its data file; the batch command refuses it as a usage error.
Text dropoutMechanismProblem(const ParametrosModelGeneral& p);

// What the dropout's texts are taken as where it is likely not what was
// meant, one warning each: a percentage with a fraction (which acts as the
// whole it rounds to), an effect of the value beyond ±20 (a threshold more
// than a slope), an effect under the mechanism that does not use it. The
// percentages told are those the run of `in` uses.
std::vector<Text> dropoutWarnings(const ParametrosModelGeneral& p, const GeneralModelInputs& in);

// Every field's reading, with the failures of the regional readings named
// as the run names them (regional: the run's settings).
GeneralModelInputs readGeneralModelInputs(const ParametrosModelGeneral& p, const RegionalSettings& regional);

}  // namespace simensayo
