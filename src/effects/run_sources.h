#pragma once
// The random streams of one run, as the batch command and the windows make
// them: the program's uniform source and the clock its reseeds read, the
// correlated-normal generators and, for a seeded run whose replicates are
// trials of their own, the replicates' streams. With a seed everything
// follows from it (a sequence clock for the reseeds), so that the same seed
// and texts write the same files wherever the run is started from; without
// one, from the machine's clock.

#include <cstdint>
#include <optional>

#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "numerics/random_source.h"

namespace simensayo {

class RunSources {
 public:
  // independentReplicates: chkEfectosIndependientes is ticked for the run;
  // range: the replicates it writes (with a seed and independent replicates).
  RunSources(std::optional<uint64_t> seed, bool independentReplicates, ReplicateRange range = {});
  RunSources(const RunSources&) = delete;
  RunSources& operator=(const RunSources&) = delete;

  RandomSource& random() { return random_; }
  GeneratorFactory& generators() { return generators_; }
  // Null unless the run is seeded and its replicates independent.
  ReplicateStreams* replicates() { return streams_ ? &*streams_ : nullptr; }

 private:
  SystemClock systemClock_;
  SequenceClock sequenceClock_;
  UniformSource random_;
  JacobiGeneratorFactory generators_;
  std::optional<ReplicateStreams> streams_;
};

}  // namespace simensayo
