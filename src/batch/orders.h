#pragma once
// The orders of the batch command: which window each one starts from and
// which of its commands it runs.

#include <ostream>
#include <span>
#include <string>

#include "batch/command_line.h"
#include "batch/recording_outputs.h"
#include "common/run_environment.h"
#include "common/window_state.h"

namespace simensayo {

struct Order {
  const char* name;
  const char* summary;
  const WindowTable& (*table)();
  // Runs the window's command on the state; true on success.
  bool (*run)(WindowState& window, RunEnvironment& env);
  // What a success prints: every output field of the window in the table's
  // order, as the window then shows them (the Scripts command, whose
  // txtParTrat elements above the number of groups keep an earlier text), or
  // only the fields the run wrote.
  bool printsOutputControls;
  // For an order that reads files named after it, in place of run.
  bool (*runOnFiles)(WindowState& window, RunEnvironment& env, std::span<const std::string> files,
                     const CommandLine& options, std::ostream& warnings) = nullptr;
  // For an order that takes options of its own (potencia: --sin-datos), in
  // place of run.
  bool (*runWithOptions)(WindowState& window, RunEnvironment& env, const CommandLine& options) = nullptr;
  // Writes a data file of replicates: takes --formato and --replicas.
  bool writesReplicates = false;
  // Simulates independent patients whatever the window says (potencia): the
  // box is ticked before the run's random streams are chosen. A window
  // without the box (the trial by visits) always has them with this set: a
  // seeded run's replicates then start from (seed, replicate).
  bool independentPatients = false;
  // Draws a seed when given none, so that the design it leaves beside its
  // results repeats it (potencia).
  bool drawsSeed = false;
};

std::span<const Order> orders();

// The general-model run of modelo-general, which potencia runs too.
bool runGeneralModel(WindowState& window, RunEnvironment& env);
const Order* findOrder(std::string_view name);
// The study orders of the trial by visits (--modelo marginal), and the one
// of a name; null for an order it does not have.
std::span<const Order> marginalOrders();
const Order* findMarginalOrder(std::string_view name);

// A success's output fields as CONTROL=TEXT lines: what `order` prints of the
// window after its run, which wrote into it through `written`.
void printOutputFields(const Order& order, const WindowState& window, const RecordingOutputs& written,
                       std::ostream& out);

}  // namespace simensayo
