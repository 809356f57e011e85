// The "Scripts" command (order scripts) with every field of the
// simulator-interface window set from fuzz bytes. The first byte is
// FuzzMachine's selector; the rest are records for applyRecords.

#include <cstdint>

#include "fuzz_support.h"
#include "scripts/parametros_scripts.h"
#include "scripts/preparar_scripts.h"
#include "scripts/scripts_binding.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  WindowState window(form3Table());
  fuzzing::applyRecords(window, data + 1, size - 1);

  fuzzing::FuzzMachine m(size, data[0]);
  RunEnvironment env = m.env();
  const bool ok = mPrepararScripts(bindScripts(window), env);
  fuzzing::checkRunEnd(ok, m.screen, m.files, kScriptsFailedText, kScriptsDoneText);
  if (!ok && m.screen.messages[0] != kScriptsFailedText)
    fuzzing::finding("the command's failure message carries more than its text");
  if (ok && m.files.files.size() != 4) fuzzing::finding("a successful command wrote no 4 files");
  return 0;
}
