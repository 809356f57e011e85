#pragma once
// Whether a power, or a sample size found from powers, rests on replicates
// enough: a 95 % interval of the power within ±0,05, from 100 replicates or
// more. Fewer make an answer that a second seed may not repeat, and the
// warning says so, naming txtNumReplicas and the Monte Carlo error.

#include <string>

#include "analysis/power_summary.h"
#include "power/power_curve.h"

namespace simensayo {

inline constexpr long kFewestReplicates = 100;
inline constexpr double kWidestHalfInterval = 0.05;

// The replicates that would bring the 95 % interval of a power within
// ±0,05 wherever in [low, high] it truly is (100 at least).
long replicatesForPrecision(double low, double high);

// "aviso: ..." for a study whose power of some comparison has too few
// replicates (the widest interval told), or empty.
std::string studyPrecisionWarning(const PowerSummary& summary, char16_t decimal);

// "aviso: ..." for a curve whose answer (its size's F test of all
// comparisons, which the search follows) has too few replicates, or empty;
// empty too for a curve without an answer.
std::string curvePrecisionWarning(const PowerCurve& curve, char16_t decimal);

}  // namespace simensayo
