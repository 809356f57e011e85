// simensayo-lote: the windows' runs without windows, for scripted simulation
// studies. Exit 0 on success, 1 when the run fails, 2 for wrong words, 130 or
// 143 when Ctrl-C or SIGTERM stopped the run.

#include <iostream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "common/platform.h"

int main(int argc, char** argv) {
  simensayo::prepareProcess();
  return simensayo::runBatch(simensayo::programWords(argc, argv), std::cout, std::cerr);
}
