#pragma once
// Everything outside a run that the run touches, passed in so that tests and
// the batch command can stand in for the machine.

#include "common/output_fields.h"
#include "common/output_file.h"
#include "common/regional_settings.h"
#include "common/run_progress.h"
#include "common/screen.h"

namespace simensayo {

// Named here, made above this layer: the uniform source (numerics) and the
// correlated-normal generators (effects).
class RandomSource;
class GeneratorFactory;
class ReplicateStreams;

struct RunEnvironment {
  Screen& screen;
  OutputFields& outputs;
  RandomSource& random;  // the program's one uniform source
  GeneratorFactory& generators;
  FileSystem& files;
  RegionalSettings regional;
  // Set for a seeded run whose replicates are trials of their own: each
  // replicate starts its streams from (seed, replicate), and the run writes
  // only the replicates of its range (effects/replicate_streams.h).
  ReplicateStreams* replicates = nullptr;
  // Told how far the run has come; none: nobody watches.
  RunProgress* progress = nullptr;
};

}  // namespace simensayo
