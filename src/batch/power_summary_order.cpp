#include "batch/power_summary_order.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "analysis/power_results.h"
#include "analysis/power_summary.h"
#include "common/run_failure.h"
#include "general_model/form2_controls.h"
#include "general_model/slopes.h"
#include "general_model/form2_controls.h"
#include "numerics/leading_number.h"
#include "numerics/tolerant_reading.h"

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
    const double level = mValorNumeric(window.text(u"txtNivel"));
    if (!(level > 0.0 && level < 1.0))
      fail(ErrorKind::InvalidArgument, u"el nivel de significación (txtNivel) debe estar entre 0 y 1");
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
    // The model's slopes as the simulation derives them: 32-bit, per unit of
    // the time of visit V1.
    std::vector<double> truth;
    const Text& timeV1 = window.text(u"txtVisita(1)");
    const double reference = slopePerVisitOneTime(window.text(u"txtEffectSize(0)"), timeV1);
    for (int g = 2; g <= highest; ++g) {
      checkTreatmentRow(g);
      truth.push_back(slopePerVisitOneTime(window.text(elementName(u"txtEffectSize", g - 1)), timeV1) -
                      reference);
    }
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
