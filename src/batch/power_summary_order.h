#pragma once
// The batch order resumen-potencia: the summary of a power study from one or
// more results files (the shards of a study, in any order), read row by row.
// The true differences come from the files' diferencia_real; the general
// model's texts (txtEffectSize, txtVisita(1), chkModelMixte), when the
// command line gives any of them, must agree with them, and they give the
// truth of older files without the column. txtNivel is the significance
// level.

#include <ostream>
#include <span>
#include <string>

#include "batch/command_line.h"
#include "common/run_environment.h"
#include "common/window_state.h"

namespace simensayo {

// Form2's controls, and txtNivel ("0,05") when Form2 has none.
const WindowTable& powerSummaryTable();

// Shows the summary table as its message, and writes it as CSV to
// --resumen-csv's file when given. A failure (a file missing, a folder, not
// a results file, a row no fit makes, shards of different designs, texts
// that contradict the files, a level outside (0, 1)) is shown as the run's
// error. Shards that miss replicates, or have no rows, are summarised with a
// warning on `warnings` naming them.
bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files,
                     const CommandLine& options, std::ostream& warnings);

}  // namespace simensayo
