// The viral-load example (order carga-viral) with every field of the main
// window set from fuzz bytes. The first byte is FuzzMachine's selector; the
// rest are records for applyRecords. Counts stay small so that one run is
// short.

#include <cstdint>

#include "common/run_failure.h"
#include "fuzz_support.h"
#include "viral_load/run.h"
#include "viral_load/viral_load_binding.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  WindowState window(form1Table());
  fuzzing::applyRecords(window, data + 1, size - 1);
  if (!fuzzing::countsAtMost(window, {u"txtNumCasos"}, 40) || !fuzzing::countsAtMost(window, {u"txtNumReplicas"}, 4) ||
      !fuzzing::countsAtMost(window, {u"txtNumVariables"}, 64))
    return -1;

  fuzzing::FuzzMachine m(size, data[0]);
  RunEnvironment env = m.env();
  const bool ok = simulateViralLoad(bindViralLoad(window), env);
  fuzzing::checkRunEnd(ok, m.screen, m.files, runFailedMessage(u""), u"");
  if (ok && m.files.files.size() != 1) fuzzing::finding("a successful run wrote no data file");
  return 0;
}
