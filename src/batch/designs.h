#pragma once
// Designs in the batch command: --diseno reads one before the words'
// assignments, --guardar-diseno writes the one a run uses, and a power study
// leaves its design beside its results file.

#include <string>

#include "batch/command_line.h"
#include "batch/orders.h"
#include "common/regional_settings.h"
#include "common/window_state.h"
#include "design/design_file.h"

namespace simensayo {

// Every control of the window an order starts from, so that a design saved
// from the window (or by another order of it) reads in any order of that
// window: Form2's includes the power study's controls.
const WindowTable& designTable(const WindowTable& orderTable);

// The design's texts into the order's window state (the controls the order
// has), and its options into the command line where the words give none and
// the order takes them.
void takeDesign(const Design& design, const Order& order, WindowState& window, CommandLine& cl);

// What a design keeps of a run's options: the seed, the separator in use,
// the range of replicates and --sin-datos. The data file's format is in the
// window's optFormato controls.
RunOptions runOptionsOf(const CommandLine& cl, RegionalSettings regional);

// "simensayo-lote potencia": who wrote a design.
std::string designOrigin(const Order& order);

}  // namespace simensayo
