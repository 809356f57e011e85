#pragma once
// --lectura punto: every numeric text of an order read as a program writes
// numbers (numerics/point_reading.h), for scripts that call the batch command.
// The window's numeric defaults are shown and saved with a point; a text
// that is not such a number, or a count that is not whole, is a usage error
// before anything is written. The run then reads each text as the number it
// writes: the text is put, for the run only, into the form that its own
// reading takes for that number (a comma for the tolerant reading, plain
// digits for a count, no separator at all for a field read regionally), so
// that a run with "Mu=8.34" writes what the window's "Mu=8,34" writes.

#include <string>
#include <vector>

#include "batch/command_line.h"
#include "batch/orders.h"
#include "common/window_state.h"

namespace simensayo {

// Every numeric text still at its window default, with a point in place of
// its comma ("8,34" -> "8.34").
void pointDefaults(WindowState& window);

// One line per numeric text of the order's run that is not a number written
// with a point, or not whole where the run counts with it ("Mu='8,34' no es
// un número ..."); empty when every one is.
std::vector<std::string> pointReadingProblems(const Order& order, const WindowState& window);

// Puts each numeric text of the run of `order` into the form the run reads
// as its number; returns the texts as they were, for the designs. REQUIRES:
// pointReadingProblems(order, window) is empty.
std::vector<Assignment> readAsWritten(const Order& order, WindowState& window);

// The same for a power study's design read back (resumen-potencia), which
// the study wrote with --lectura=punto.
void readDesignAsWritten(WindowState& window);

// The window with the texts as typed (cl.typedTexts) over the ones the run
// reads: what a design of the run records.
WindowState typedWindow(const WindowState& window, const CommandLine& cl);

}  // namespace simensayo
