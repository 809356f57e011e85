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

// What is wrong with --resumen-csv for the order and its texts, or nothing:
// an order that makes no power summary, an empty name, a folder, a missing
// folder, a place that cannot be written, or the name of a file the order
// writes or reads itself.
std::string summaryCsvProblem(const Order& order, const CommandLine& options, const WindowState& window);

// Writes the summary's CSV; a failure is a RunError of the run.
void writeSummaryCsv(FileSystem& files, const std::string& path, const PowerSummary& summary);

}  // namespace simensayo
