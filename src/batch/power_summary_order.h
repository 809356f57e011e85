#pragma once
// The batch order resumen-potencia: the summary of a power study from one or
// more results files (the shards of a study, in any order), read row by row.
// The true differences come from the files' diferencia_real, the analysis
// (model and df rule) from their analisis and grados_libertad (older files:
// the slopes model with its classical df); every row must be of one
// analysis. The texts the summary reads (txtNivel, the significance level;
// txtEffectSize, txtVisita(1) and chkModelMixte, the truth of older files
// without the column; the analysis's options) come from the design beside the
// first file that has one ("<file>.diseno"), under the command line's, which
// must agree with the files' truth and analysis; the window's defaults where
// neither gives them.

#include <ostream>
#include <span>
#include <string>

#include "batch/command_line.h"
#include "common/run_environment.h"
#include "common/window_state.h"

namespace simensayo {

// Form2's controls, txtNivel ("0,05") when Form2 has none, and the
// analysis's options (power/study_analysis.h).
const WindowTable& powerSummaryTable();

// Shows the summary table as its message, and writes it as CSV to
// --resumen-csv's file when given. A failure (a file missing, a folder, not
// a results file, a row no fit makes, a design beside a file that cannot be
// read or is not that file's, shards of different designs or analyses, texts
// that contradict the files, a level outside (0, 1)) is shown as the run's
// error.
// Says on `warnings` where the texts came from; shards that miss replicates,
// have no rows, or whose designs differ in what the summary does not read,
// are summarised with a warning there.
bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files,
                     const CommandLine& options, std::ostream& warnings);

}  // namespace simensayo
