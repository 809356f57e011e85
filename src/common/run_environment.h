#pragma once
// Everything outside a run that the run touches, passed in so that tests and
// the batch command can stand in for the machine.

#include "common/output_file.h"
#include "common/screen.h"
#include "effects/generador_normals.h"
#include "numerics/random_source.h"
#include "numerics/regional_settings.h"

namespace simensayo {

struct RunEnvironment {
  Screen& screen;
  OutputFields& outputs;
  RandomSource& random;        // the program's one uniform source
  GeneratorFactory& generators;
  FileSystem& files;
  RegionalSettings regional;
};

}  // namespace simensayo
