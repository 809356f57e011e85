// simensayo-lote: the windows' runs without windows, for scripted simulation
// studies. Exit 0 on success, 1 when the run fails, 2 for wrong words.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  return simensayo::runBatch(words, std::cout, std::cerr);
}
