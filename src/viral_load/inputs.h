#pragma once
// A viral-load design read once from its parameter record: the counts, the
// dispersion matrix and every field the lines read, each its value or the
// failure the run raises where it first uses it (common/reading.h). The run
// and a plot take it; nothing else reads those texts. Immutable once read.

#include <cstdint>

#include "common/data_format.h"
#include "common/reading.h"
#include "common/regional_settings.h"
#include "common/text.h"
#include "effects/matrix.h"
#include "viral_load/parameters.h"

namespace simensayo {

struct ViralLoadInputs {
  DataFormat format = DataFormat::Text;
  Text dataFile;                     // txtBaseDatos as typed
  bool independentPatients = false;  // new effects for every replicate
  int16_t dispersionKind = -1;       // nTipusMatriu

  // The run and the drawing of the effects, in the order they read them.
  Reading<int16_t> caseCount;    // nCasos: txtNumCasos, 16-bit
  Reading<int32_t> effectCount;  // txtNumVariables, 32-bit
  Reading<Matrix> dispersion;    // of effectCount effects
  Reading<int32_t> cases;        // txtNumCasos, 32-bit (the effects matrix); never negative
  // The writing of the file.
  Reading<double> replicates;  // nNumReplicas, leading-number reading
  // Its 16-bit rounding, when the loop starts (32-bit with new effects for
  // every replicate, where each replicate is a trial of its own).
  Reading<int32_t> replicateCount;
  // The lines.
  Reading<double> fixedIntercept, fixedTreatment, fixedVisit;
  Reading<float> effectMean[4], effectSd[4];  // rows 1 to 3 of txtMedia and txtSdv (regional reading)
  Reading<double> errorMean[2], errorSd[2];   // of group k at k - 1 (regional, then tolerant reading)

  // Whether every field the lines read was read: then no line fails on a
  // reading, and the cases may be made in any order.
  bool lineFieldsRead() const;

  // The first field whose value, read in 64 bits, the lines take into a
  // 32-bit float although it lies beyond one (txtFijaIntercept=1E39): what a
  // line's overflow of no field comes from. Empty when none does.
  Text fieldBeyondSingle() const;

  // The failures of reading that the run of replicates first..last meets
  // before its first case's lines are whole (the replicate loop's start and
  // every field the first case's lines read): see CertainFailures.
  CertainFailures failuresBeforeFirstLines(int first = 1, int last = INT32_MAX) const;

  // The data lines of a complete run, or -1 when a count cannot be read.
  int64_t expectedLines(int replicatesFrom = 1, int replicatesTo = INT32_MAX) const;

  // The model's mean of group k (1 or 2) at a visit time: the fixed effects
  // plus the random effects' means and the error's.
  double expectedMean(int group, double time) const;
};

ViralLoadInputs readViralLoadInputs(const ParametrosCargaViral& p, const RegionalSettings& regional);

}  // namespace simensayo
