// The "Scripts" command as the batch order scripts runs it, with every field
// of the simulator-interface window set from fuzz bytes: the order's run
// writes its output fields through the batch command's own sink into the
// window, and a success is printed as the command prints it. The first byte
// is FuzzMachine's selector; the rest are records for applyRecords.

#include <cstdint>
#include <sstream>
#include <string>

#include "batch/orders.h"
#include "batch/recording_outputs.h"
#include "fuzz_support.h"
#include "scripts/parameters.h"
#include "scripts/scripts_binding.h"
#include "scripts/scripts_command.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  WindowState window(form3Table());
  fuzzing::applyRecords(window, data + 1, size - 1);

  fuzzing::FuzzMachine m(size, data[0]);
  RecordingOutputs outputs(window);
  RunEnvironment env{m.screen, outputs, m.random, m.generators, m.files, m.regional};
  const Order& order = *findOrder("scripts");
  const bool ok = order.run(window, env);
  fuzzing::checkRunEnd(ok, m.screen, m.files, kScriptsFailedText, kScriptsDoneText);
  // A text refused for the scripts (typed, or an output field they paste)
  // is told with its field, before any script is written; any other failure
  // with the command's text alone.
  if (!ok && m.screen.messages[0] != kScriptsFailedText) {
    const Text& said = m.screen.messages[0];
    const bool refusal =
        said.starts_with(Text(kScriptsFailedText) + u": ") && said.find(u"solo se admite un número") != Text::npos;
    if (!refusal) fuzzing::finding("the command's failure message carries more than its text");
    if (!m.files.files.empty()) fuzzing::finding("a refused text still wrote a script");
  }
  if (ok && m.files.files.size() != 4) fuzzing::finding("a successful command wrote no 4 files");

  // Whatever the sink was given, the window and the record hold the same text.
  for (const auto& [control, text] : outputs.written())
    if (window.text(control) != text) fuzzing::finding("an output field lost its text");
  if (ok) {
    std::ostringstream printed;
    printOutputFields(order, window, outputs, printed);
    std::string expected;
    for (const ControlSpec& c : window.table().controls)
      if (c.kind == ControlKind::Output) expected += toUtf8(c.name) + "=" + toUtf8(window.text(c.name)) + "\n";
    if (printed.str() != expected) fuzzing::finding("the printed output fields are not the window's");
    if (outputs.written().size() < 3) fuzzing::finding("a success wrote fewer than 3 output fields");
  }
  return 0;
}
