#include "general_model/dropout_rule.h"

#include <limits>

namespace simensayo {

DropoutRule::DropoutRule(const Design& d) : outcome_(d.outcome), monotone_(d.monotone) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  read_ = outcome_.ok();
  if (outcome_.ok()) {
    const DropoutOutcome o = outcome_.get();
    dependent_ = o.mechanism != DropoutMechanism::CompletelyAtRandom && o.beta != 0.0;
    lastObserved_ = o.mechanism == DropoutMechanism::LastObserved;
    beta_ = o.beta;
  }
  for (int g = 0; g < kGroups; ++g) {
    for (int v = 0; v < kVisits; ++v) {
      rates_[g][v] = d.rates[g][v];
      if (!rates_[g][v].ok()) {
        read_ = false;
        continue;
      }
      Cell& c = cells_[g][v];
      c.rounded = rates_[g][v].get();
      // A percentage of 100 or more always leaves, below 1 never (a draw is
      // still taken unless it is 0), whatever the value: as mAbandona does.
      c.logit = c.rounded >= 100.0 ? kInfinity
                : c.rounded <= 0.0 ? -kInfinity
                                   : std::log(c.rounded / (100.0 - c.rounded));
      c.scale = d.scales[g][v];
    }
  }
}

}  // namespace simensayo
