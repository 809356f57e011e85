#pragma once
// What the batch command says on stderr before a run: one warning per field
// that the run will read as something the user likely did not mean
// ("simensayo-lote: aviso: Mu=8.34 se lee como 834 (la coma es el separador
// decimal)"), and one when its replicates share their patients. The run
// itself is not changed by them.

#include <optional>
#include <ostream>

#include "batch/orders.h"
#include "common/regional_settings.h"
#include "common/window_state.h"
#include "notes/field_readings.h"

namespace simensayo {

// The run an order starts, as far as its readings go.
std::optional<RunKind> runOfOrder(const Order& order);

// Prints the warnings of the run of `order` on `window`. strict (--estricto):
// the field warnings are errors instead, and false says that the order must
// stop as a usage error before anything is written. Without fieldNotes only
// the warning of shared patients is told (--lectura punto, whose texts read
// as written).
bool warnBeforeRun(const Order& order, const WindowState& window, const RegionalSettings& regional, bool strict,
                   std::ostream& err, bool fieldNotes = true);

}  // namespace simensayo
