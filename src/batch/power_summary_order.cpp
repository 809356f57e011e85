#include "batch/power_summary_order.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "analysis/power_results.h"
#include "analysis/power_summary.h"
#include "common/run_failure.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/window_controls.h"
#include "power/power_run.h"

namespace simensayo {

const WindowTable& powerSummaryTable() {
  static const std::vector<ControlSpec> controls = [] {
    const WindowTable& form2 = form2Table();
    std::vector<ControlSpec> c(form2.controls.begin(), form2.controls.end());
    const bool hasLevel = std::any_of(c.begin(), c.end(), [](const ControlSpec& s) {
      return TextView(s.name) == u"txtNivel";
    });
    if (!hasLevel) c.push_back({u"txtNivel", ControlKind::Text, u"0,05"});
    return c;
  }();
  static const WindowTable table{u"Form2", controls};
  return table;
}

bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files) {
  return runTrapped(env.screen, [&] {
    const double level = significanceLevel(window.text(u"txtNivel"));
    std::vector<PowerResultRow> rows;
    for (const std::string& name : files) {
      std::ifstream in(name, std::ios::binary);
      if (!in) fail(ErrorKind::PathNotFound, u"no se puede abrir el fichero de resultados '" + fromUtf8(name) + u"'");
      try {
        for (const PowerResultRow& r : readPowerResults(in)) rows.push_back(r);
      } catch (const ResultsFileError& e) {
        fail(ErrorKind::TypeMismatch, fromUtf8(name + ": " + e.what()));
      }
    }
    int highest = 1;
    for (const PowerResultRow& r : rows) highest = std::max(highest, r.grupo);
    const std::vector<double> truth =
        readGeneralModelInputs(bindGeneralModel(window), env.regional).trueSlopeDifferences(highest);
    std::string table;
    try {
      table = formatPowerSummary(summarizePower(std::move(rows), level, truth));
    } catch (const ResultsFileError& e) {
      fail(ErrorKind::InvalidArgument, fromUtf8(e.what()));
    }
    if (!table.empty() && table.back() == '\n') table.pop_back();
    env.screen.showMessage(fromUtf8(table));
  });
}

}  // namespace simensayo
