// A design file read from fuzz bytes: it is refused with a DesignError or
// read, and a design that was read is written and read back to the same
// texts, states and options.

#include <cstdint>
#include <string_view>

#include "design/design_file.h"
#include "fuzz_support.h"
#include "power/power_study.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const WindowTable& table = powerTable();
  Design design{WindowState(table), {}};
  try {
    design = readDesign(bytes, table);
  } catch (const DesignError&) {
    return 0;
  }
  const Design back = readDesign(designText(design.window, design.options), table);
  for (const ControlSpec& c : table.controls) {
    if (c.kind == ControlKind::Output) continue;
    if (back.window.text(c.name) != design.window.text(c.name) ||
        back.window.state(c.name) != design.window.state(c.name))
      fuzzing::finding("a control's text or state changed on the way through a design file");
  }
  const RunOptions& a = design.options;
  const RunOptions& b = back.options;
  if (a.seed != b.seed || a.decimal != b.decimal || a.replicas != b.replicas || a.format != b.format ||
      a.withoutData != b.withoutData)
    fuzzing::finding("an option changed on the way through a design file");
  return 0;
}
