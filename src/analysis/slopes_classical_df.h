#pragma once
// The slopes model's classical degrees of freedom, the between/within rule
// of the classic mixed-model software: a coefficient whose column varies
// inside some patient is tested "within" (N - m - the within columns), one
// constant in every patient "between" (m - the between columns - 1); the
// intercept takes the larger. Known from the design alone, before any fit.

#include <vector>

#include "analysis/slopes_frame.h"

namespace simensayo {

struct SlopesClassicalDf {
  // (Intercept), grupo2..G, tiempo, grupo2:tiempo..G:tiempo.
  std::vector<double> coefficients;
  double slopesTerm = 0;  // the F test of grupo:tiempo
};

SlopesClassicalDf slopesClassicalDf(const SlopesFrame& frame);

}  // namespace simensayo
