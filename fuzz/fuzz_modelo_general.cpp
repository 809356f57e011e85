// The general-model run (orders modelo-general and simulacion) with every
// field of its window set from fuzz bytes. The first byte picks the window
// (bit 0) and is FuzzMachine's selector; the rest are records for
// applyRecords. Counts stay small so that one run is short.

#include <cstdint>

#include "fuzz_support.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "scripts/scripts_binding.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool form3 = data[0] & 1;
  WindowState window(form3 ? form3Table() : form2Table());
  fuzzing::applyRecords(window, data + 1, size - 1);
  if (!fuzzing::countsAtMost(window, {u"txtNumReplicas", u"txtNumCasos", u"txtNumVisitas"}, 12) ||
      !fuzzing::countsAtMost(window, {u"txtNumGrupos"}, 8) ||
      !fuzzing::countsAtMost(window,
                             {u"txtNumPacGrupo(0)", u"txtNumPacGrupo(1)", u"txtNumPacGrupo(2)", u"txtNumPacGrupo(3)",
                              u"txtNumPacGrupo(4)"},
                             20))
    return -1;

  fuzzing::FuzzMachine m(size, data[0]);
  RunEnvironment env = m.env();
  const bool ok = mSimularModelGeneral(bindGeneralModel(window), env);
  fuzzing::checkRunEnd(ok, m.screen, m.files, runFailedMessage(u""), form3 ? kSimulationDoneText : u"");
  if (ok && m.files.files.size() != 1) fuzzing::finding("a successful run wrote no data file");
  return 0;
}
