#include "batch/power_summary_order.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "analysis/power_results.h"
#include "analysis/power_summary.h"
#include "batch/summary_csv_file.h"
#include "common/run_failure.h"
#include "general_model/form2_controls.h"
#include "general_model/slopes.h"
#include "power/power_run.h"

namespace simensayo {
namespace {

// The controls the truth is derived from.
std::vector<Text> truthControls() {
  std::vector<Text> names;
  for (int g = 0; g < kTreatmentRows; ++g) names.push_back(elementName(u"txtEffectSize", g));
  names.push_back(u"txtVisita(1)");
  names.push_back(u"chkModelMixte");
  return names;
}

// Whether the command line sets any of them.
bool truthTextsGiven(const CommandLine& options) {
  const std::vector<Text> names = truthControls();
  return std::any_of(options.assignments.begin(), options.assignments.end(), [&](const Assignment& a) {
    return std::find(names.begin(), names.end(), a.control) != names.end();
  });
}

std::string shown(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

std::string rangesText(const std::vector<std::pair<long, long>>& ranges) {
  std::string text;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (i) text += i + 1 == ranges.size() ? " y " : ", ";
    text += std::to_string(ranges[i].first);
    if (ranges[i].second != ranges[i].first) text += "-" + std::to_string(ranges[i].second);
  }
  return text;
}

[[noreturn]] void failOnFile(const std::string& message) { fail(ErrorKind::TypeMismatch, fromUtf8(message)); }

}  // namespace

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

bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files,
                     const CommandLine& options, std::ostream& warnings) {
  std::vector<std::string> notes;
  const bool ok = runTrapped(env.screen, [&] {
    const double level = significanceLevel(window.text(u"txtNivel"));
    std::vector<Text> effects;
    for (int g = 0; g < kTreatmentRows; ++g) effects.push_back(window.text(elementName(u"txtEffectSize", g)));
    const bool shift = window.state(u"chkModelMixte") != 1;
    // The texts' truth: what files without the column are taken to have, and
    // what files with it must agree with when the texts are given.
    const bool given = truthTextsGiven(options);
    std::optional<std::vector<double>> textTruth;
    try {
      textTruth = trueSlopeDifferences(effects, window.text(u"txtVisita(1)"), kTreatmentRows, shift);
    } catch (const RunError&) {
      if (given) throw;
    }
    PowerSummaryAccumulator summary(level, textTruth.value_or(std::vector<double>{}));
    std::map<int, double> fileTruth;  // what the files' rows say, by comparison
    std::string firstFile;
    int comparisons = 0;
    bool withoutTruth = false;
    for (const std::string& name : files) {
      std::error_code ec;
      if (std::filesystem::is_directory(name, ec))
        fail(ErrorKind::PathFileAccess, u"'" + fromUtf8(name) + u"' es una carpeta, no un fichero de resultados");
      std::ifstream in(name, std::ios::binary);
      if (!in) fail(ErrorKind::PathNotFound, u"no se puede abrir el fichero de resultados '" + fromUtf8(name) + u"'");
      PowerResultsReader reader(in, name);
      PowerResultRow row;
      try {
        while (reader.next(row)) {
          try {
            summary.add(row);
            if (!std::isnan(row.trueDifference)) fileTruth.try_emplace(row.group, row.trueDifference);
          } catch (const ResultsFileError& e) {
            reader.fail(e.what());
          }
        }
      } catch (const ResultsFileError& e) {
        failOnFile(e.what());
      }
      withoutTruth = withoutTruth || !reader.hasTruth();
      if (reader.rows() == 0) {
        notes.push_back(name + " no tiene ninguna fila");
        continue;
      }
      if (comparisons == 0) {
        comparisons = reader.comparisons();
        firstFile = name;
      } else if (reader.comparisons() != comparisons) {
        failOnFile(name + " compara " + std::to_string(reader.comparisons() + 1) + " grupos y " + firstFile + " " +
                   std::to_string(comparisons + 1) + ": no son trozos del mismo diseño");
      }
    }
    if (const auto missing = summary.missingReplicates(); !missing.empty())
      notes.push_back("faltan las réplicas " + rangesText(missing));
    if (withoutTruth && !given && comparisons > 0)
      notes.push_back("un fichero sin diferencia_real toma la diferencia real de los textos de la ventana");
    // Texts given must say what the files say.
    if (given && textTruth)
      for (const auto& [g, file] : fileTruth) {
        const double text = (*textTruth)[g - 2];
        if (std::fabs(file - text) > 1e-12 * std::max({1.0, std::fabs(file), std::fabs(text)}))
          fail(ErrorKind::InvalidArgument,
               fromUtf8("los textos dan una diferencia real de " + shown(text) + " al grupo " + std::to_string(g) +
                        " y los ficheros de resultados, " + shown(file) + ": no describen el diseño de esos ficheros"));
      }
    PowerSummary result = summary.summary();
    result.shiftModel = shift;
    std::string table = formatPowerSummary(result);
    if (!table.empty() && table.back() == '\n') table.pop_back();
    if (options.summaryCsv) writeSummaryCsv(env.files, *options.summaryCsv, result);
    env.screen.showMessage(fromUtf8(table));
  });
  for (const std::string& note : notes) warnings << "simensayo-lote: aviso: " << note << "\n";
  return ok;
}

}  // namespace simensayo
