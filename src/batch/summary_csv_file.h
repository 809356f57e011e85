#pragma once
// --resumen-csv FILE: the power summary's figures as CSV beside the text
// table (analysis/power_summary_csv.h). Its name is checked with the words,
// before the run opens any file; the file is written once the summary is
// known.

#include <string>

#include "analysis/power_summary.h"
#include "batch/command_line.h"
#include "batch/orders.h"
#include "common/output_file.h"
#include "common/window_state.h"

namespace simensayo {

// What is wrong with --resumen-csv for the order, or nothing: an order that
// makes no power summary, an empty name, a folder, a missing folder, or a
// place that cannot be written (a file the order writes or reads itself:
// batch/output_names.h).
std::string summaryCsvProblem(const Order& order, const CommandLine& options);

// Writes the summary's CSV whole or not at all; a failure is a RunError of
// the run.
void writeSummaryCsv(FileSystem& files, const std::string& path, const PowerSummary& summary);

}  // namespace simensayo
