/*
 * Summarises a power study from its results files without running the study again. runPowerSummary
 * notes which texts the command line gave, loads the design beside each file and hands everything
 * to summarizeShards, which fills the result that the table, the CSV and the warnings are made
 * from.
 */
#include "batch/power_summary_order.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "analysis/power_results.h"
#include "analysis/power_summary.h"
#include "batch/shard_designs.h"
#include "batch/summary_csv_file.h"
#include "common/platform.h"
#include "common/run_failure.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/window_controls.h"
#include "power/power_run.h"
#include "power/study_analysis.h"

namespace simensayo {

const WindowTable& powerSummaryTable() {
  static const std::vector<ControlSpec> controls = [] {
    const WindowTable& form2 = form2Table();
    std::vector<ControlSpec> c(form2.controls.begin(), form2.controls.end());
    const bool hasLevel =
        std::any_of(c.begin(), c.end(), [](const ControlSpec& s) { return TextView(s.name) == u"txtNivel"; });
    // Added only when Form2 lacks it, so that the table does not hold the name twice.
    if (!hasLevel) c.push_back({u"txtNivel", ControlKind::Text, u"0,05"});
    for (const ControlSpec& option : analysisControls()) c.push_back(option);
    return c;
  }();
  static const WindowTable table{u"Form2", controls};
  return table;
}

bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files,
                     const CommandLine& options, std::ostream& warnings) {
  SummaryTexts given;
  // Only the names are passed on, to tell a text given on the command line from one the window
  // merely holds.
  for (const Assignment& a : options.assignments) given.assigned.push_back(a.control);
  given.designFile = options.design;
  given.decimalGiven = options.decimal.has_value();
  // Declared outside the trapped block so that sources and notes gathered before a failure are
  // still printed after it.
  ShardSummary shards;
  const bool ok = runTrapped(env.screen, [&] {
    std::vector<std::optional<ShardDesign>> designs;
    // A file without a design still adds an empty entry, which keeps designs[i] matched to
    // files[i].
    for (const std::string& name : files) designs.push_back(designBeside(name));
    summarizeShards(window, files, designs, given, env.regional, shards);
    std::string table = formatPowerSummary(shards.summary, static_cast<char>(env.regional.decimal));
    if (!table.empty() && table.back() == '\n') table.pop_back();
    // The CSV is written before the message, so a failed write leaves the block before the table
    // is shown.
    if (options.summaryCsv) writeSummaryCsv(env.files, *options.summaryCsv, shards.summary);
    env.screen.showMessage(fromUtf8(table));
  });
  if (!shards.sources.empty()) warnings << "simensayo-lote: " << shards.sources << "\n";
  for (const std::string& note : shards.notes) warnings << "simensayo-lote: aviso: " << note << "\n";
  return ok;
}

}  // namespace simensayo
