#pragma once
// The trial by visits' design, read once from its window: the means of each
// group at each visit, the SD at each visit, the correlation between visits
// (compound symmetry, AR(1), Toeplitz or a typed matrix), the sizes, and the
// dropout by the last visit with its pattern. Every text is read before the
// run takes any file (readMarginalInputs throws the first failure, naming its
// field), so a run refused touches nothing.

#include <array>
#include <cstdint>
#include <vector>

#include "common/data_format.h"
#include "common/design_limits.h"
#include "common/reading.h"
#include "common/regional_settings.h"
#include "common/text.h"
#include "common/window_state.h"
#include "general_model/dropout_rule.h"
#include "general_model/format_context.h"
#include "general_model/inputs.h"

namespace simensayo {

enum class CorrelationStructure { CompoundSymmetry = 1, Ar1 = 2, Toeplitz = 3, Unstructured = 4 };
enum class DropoutPattern { ConstantHazard = 1, ProportionalToTime = 2, CumulativeByVisit = 3 };
// optReferenciaAbandono(1..2): the mean a value is standardized by, for a
// dropout that depends on it (the SD is always its visit's).
enum class DropoutReference { OwnGroup = 1, FirstGroup = 2 };

struct MarginalInputs {
  Reading<int> groups;  // 2..5
  Reading<int> visits;  // 2..10, the first the baseline
  std::array<Reading<double>, kVisitRows> times;
  // Group g's mean at each visit (g from 0).
  std::array<Reading<std::vector<double>>, kTreatmentRows> means;
  Reading<std::vector<double>> sds;  // one per visit
  CorrelationStructure structure = CorrelationStructure::CompoundSymmetry;
  // The correlation matrix, row-major, visits x visits.
  Reading<std::vector<double>> correlation;
  std::array<Reading<int32_t>, kTreatmentRows> patients;
  Reading<int32_t> replicates;
  DropoutPattern pattern = DropoutPattern::ConstantHazard;
  // Group g's probability of being gone by visit v (index 0, the baseline: 0).
  std::array<Reading<std::vector<double>>, kTreatmentRows> gone;
  // optMecanismo(1..3) and txtEfectoAbandono, as the general model reads
  // them: by the value (MAR, MNAR) the chance of leaving at a visit has the
  // log-odds of the pattern's hazard plus beta per SD of the value.
  Reading<DropoutOutcome> outcome;
  DropoutReference reference = DropoutReference::OwnGroup;
  DataFormat format = DataFormat::Text;
  Text dataFile;
  Text dropoutText;  // the groups' "% sin la última visita" as typed, for the text file's header

  // Raises the first failure of the fields the run reads, in the window's order.
  void check() const;
  // What the fit of every replicate of a study is certain to fail on,
  // whatever the draws: every group of one patient (patientsOfTexts: the
  // sizes are the texts', not a curve's). A reading that fails is left to
  // the run.
  void checkEveryReplicateFits(bool patientsOfTexts) const;
  // The fields the run (or a study's, or a curve's) reads, and how.
  std::vector<FieldOfRun> fieldsRead(InputsUse use = InputsUse::Lines) const;
  int64_t expectedLines() const;
  // The lines of replicates first..last of the run (its range's share).
  int64_t expectedLines(int first, int last) const;
  int64_t linesPerReplicate() const;
  // Whether the dropout depends on the values (a mechanism by the value
  // with an effect other than 0). REQUIRES check().
  bool valueDependent() const;
  // The dropout as the general model's rule decides it by the value: the
  // hazard of each group and visit (gone at v given present at v - 1, as a
  // percentage), monotone, the values standardized by the reference's mean
  // and the visit's SD. REQUIRES check().
  DropoutRule dropoutRule() const;
  GeneralModelFormatContext formatContext(const RegionalSettings& regional) const;
};

MarginalInputs readMarginalInputs(const WindowState& window, const RegionalSettings& regional);

// The lower Cholesky factor of the symmetric matrix a (n x n, row-major);
// empty when a is not positive definite.
std::vector<double> choleskyFactor(const std::vector<double>& a, int n);

}  // namespace simensayo
