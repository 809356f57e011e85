#pragma once
// The dispersion matrices that the windows hand to the generator: 1.0 on the
// diagonal, the typed correlations above it (times the two standard
// deviations in the covariance kind), every other cell 0. Texts are read by
// tolerant reading; a text that cannot be read names its control.

#include <cstdint>

#include "common/reading.h"
#include "common/text.h"
#include "effects/matrix.h"

namespace simensayo {

// The kind flag: -1 when "Covarianzas" is selected, 0 for "Correlaciones".
inline constexpr int16_t kCovarianceKind = -1;
inline constexpr int16_t kCorrelationKind = 0;
// The kind flag of the state of the option "Covarianzas" (optTipusMatriu(1)).
inline constexpr int16_t dispersionKind(int covariancesOption) {
  return covariancesOption == 1 ? kCovarianceKind : kCorrelationKind;
}

// Two effects (general-model windows): intercept and slope.
Matrix twoEffectDispersion(int16_t kind, FieldText correlation, FieldText sdIntercept, FieldText sdSlope);

struct ThreeEffectInputs {
  FieldText cov12, cov13, cov23;  // txtCov(2), txtCov(3), txtCov(5)
  FieldText sd1, sd2, sd3;        // txtSdv(1) .. txtSdv(3)
  TextView effectsControl = {};   // where the number of effects was typed
};

// The main window's matrix, indices 0..effects. Its cells reach index 3, so
// fewer than 3 effects fail with SubscriptOutOfRange, naming effectsControl.
Matrix threeEffectDispersion(int32_t effects, int16_t kind, const ThreeEffectInputs& in);

}  // namespace simensayo
