/*
 * Moves settings between a saved design and a run: takeDesign copies them into the window state
 * and command line, runOptionsOf gathers those a design keeps, and designTable picks by table name
 * which control table the design uses.
 */
#include "batch/designs.h"

#include "power/power_study.h"
#include "scripts/window_controls.h"
#include "viral_load/window_controls.h"

namespace simensayo {

const WindowTable& designTable(const WindowTable& orderTable) {
  const TextView name = orderTable.name;
  if (name == u"Form1") return form1Table();
  if (name == u"Form2") return powerTable();
  if (name == u"Form3") return form3Table();
  if (name == u"FormVisitas") return marginalPowerTable();
  // A table with another name stands for itself.
  return orderTable;
}

void takeDesign(const Design& design, const Order& order, WindowState& window, CommandLine& cl) {
  for (const ControlSpec& c : window.table().controls) {
    // Controls the design lacks keep what they had.
    if (!design.window.has(c.name)) continue;
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option)
      window.setState(c.name, design.window.state(c.name));
    else window.setText(c.name, design.window.text(c.name));
  }
  const RunOptions& o = design.options;
  // Only empty options are filled, so a --semilla given in the words beats the design's seed.
  if (!cl.seed) cl.seed = o.seed;
  if (!cl.decimal) cl.decimal = o.decimal;
  // A design can switch this on, never off.
  if (o.pointReading) cl.pointReading = true;
  if (order.writesReplicates) {
    if (!cl.replicas) cl.replicas = o.replicas;
    if (!cl.format) cl.format = o.format;
  }
  if (order.runWithOptions && o.withoutData) cl.withoutData = true;
}

RunOptions runOptionsOf(const CommandLine& cl, RegionalSettings regional) {
  RunOptions o;
  o.seed = cl.seed;
  o.decimal = regional.decimal;
  o.replicas = cl.replicas;
  o.withoutData = cl.withoutData;
  o.pointReading = cl.pointReading;
  return o;
}

std::string designOrigin(const Order& order) { return std::string("simensayo-lote ") + order.name; }

}  // namespace simensayo
