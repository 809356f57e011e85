#pragma once
// Replicates that are trials of their own. With a seed, every replicate
// starts its random streams (the uniform source, the clock its reseeds read,
// the correlated-normal generator) from states derived from the seed and the
// replicate's number only: a replicate's lines then depend on nothing but
// the seed, its number and the texts, and any range of replicates can be
// written apart (on another process or machine) and put back in order.

#include <cstdint>
#include <memory>

#include "effects/correlated_normals.h"
#include "numerics/random_source.h"

namespace simensayo {

struct ReplicateRange {
  int first = 1;
  int last = INT32_MAX;  // replicates of their own are 32-bit counts: no run has more
};

class ReplicateStreams {
 public:
  ReplicateStreams(uint64_t seed, UniformSource& random, SequenceClock& clock, ReplicateRange range)
      : seed_(seed), random_(random), clock_(clock), range_(range) {}

  const ReplicateRange& range() const { return range_; }

  // The uniform source and the clock at replicate r's start.
  void start(int r) {
    random_.setState(sourceStart(r));
    clock_.restart(clockStart(r));
  }
  // For a run that moves a copy of the source's state: restarts the clock
  // and returns the state replicate r's draws start from.
  uint64_t restart(int r) {
    clock_.restart(clockStart(r));
    return sourceStart(r);
  }
  // Replicate r's own correlated-normal generator.
  std::unique_ptr<GeneradorNormals> generator(int r) const { return JacobiGeneratorFactory(derived(r, 3)).create(); }

  uint64_t sourceStart(int r) const { return derived(r, 1); }
  uint64_t clockStart(int r) const { return derived(r, 2); }

 private:
  // Stream `stream` of replicate r: the seed and the pair mixed through two
  // rounds of splitmix64's finaliser, so that neighbouring replicates and
  // streams start far apart.
  uint64_t derived(int r, uint64_t stream) const {
    return UniformSource::mix(UniformSource::mix(UniformSource::advanced(seed_, stream)) ^
                              (static_cast<uint64_t>(r) * 0xD1B54A32D192ED03ULL));
  }

  uint64_t seed_;
  UniformSource& random_;
  SequenceClock& clock_;
  ReplicateRange range_;
};

}  // namespace simensayo
