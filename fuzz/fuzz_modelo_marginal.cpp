// The trial by visits' run (order modelo-marginal) with every field of its
// window set from fuzz bytes: the means, SDs and correlations as lists, the
// dropout's pattern and mechanism. The first byte is FuzzMachine's selector;
// the rest are records for applyRecords. Counts stay small so that one run
// is short.

#include <cstdint>

#include "common/run_failure.h"
#include "fuzz_support.h"
#include "marginal_model/run.h"
#include "marginal_model/window_controls.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  WindowState window(marginalModelTable());
  fuzzing::applyRecords(window, data + 1, size - 1);
  if (!fuzzing::countsAtMost(window,
                             {u"txtNumReplicas", u"txtNumCasos", u"txtNumPacGrupo(1)", u"txtNumPacGrupo(2)",
                              u"txtNumPacGrupo(3)", u"txtNumPacGrupo(4)", u"txtNumPacGrupo(5)"},
                             20))
    return -1;

  fuzzing::FuzzMachine m(size, data[0]);
  RunEnvironment env = m.env();
  const bool ok = mSimularModeloMarginal(window, env);
  fuzzing::checkRunEnd(ok, m.screen, m.files, runFailedMessage(u""), u"");
  if (ok && m.files.files.size() != 1) fuzzing::finding("a successful run wrote no data file");
  return 0;
}
