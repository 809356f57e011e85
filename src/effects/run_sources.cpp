/*
 * Seeds a run's random streams, from the seed if there is one, else from the system clock.
 */
#include "effects/run_sources.h"

namespace simensayo {

RunSources::RunSources(std::optional<uint64_t> seed, bool independentReplicates, ReplicateRange range)
    : sequenceClock_(seed.value_or(0) * UniformSource::kGamma),
      random_(seed ? static_cast<Clock&>(sequenceClock_) : systemClock_,
              seed ? UniformSource::mix(*seed) : UniformSource::unseededStart(systemClock_)),
      generators_(seed ? UniformSource::mix(*seed ^ 0xC0FFEE) : UniformSource::mix(systemClock_.ticks())) {
  // The streams keep references to random_ and sequenceClock_, so both must outlive them.
  if (seed && independentReplicates) streams_.emplace(*seed, random_, sequenceClock_, range);
}

}  // namespace simensayo
