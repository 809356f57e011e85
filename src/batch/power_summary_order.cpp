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
namespace {

// Whether the command line assigns the control.
bool assigned(const CommandLine& options, TextView control) {
  return std::any_of(options.assignments.begin(), options.assignments.end(),
                     [&](const Assignment& a) { return a.control == control; });
}

// Whether it assigns an option of the analysis.
bool analysisGiven(const CommandLine& options) {
  return std::any_of(analysisControls().begin(), analysisControls().end(),
                     [&](const ControlSpec& c) { return assigned(options, c.name); });
}

// Whether it assigns any of the controls the truth is derived from.
bool truthTextsGiven(const CommandLine& options) {
  if (assigned(options, u"txtVisita(1)") || assigned(options, u"chkModelMixte")) return true;
  for (int g = 0; g < kTreatmentRows; ++g)
    if (assigned(options, elementName(u"txtEffectSize", g))) return true;
  for (const Text& c : lastVisitControls())
    if (assigned(options, c)) return true;
  return false;
}

// "a, b y c".
std::string namesText(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += i + 1 == names.size() ? " y " : ", ";
    text += names[i];
  }
  return text;
}

std::string namesText(const std::vector<Text>& names) {
  std::vector<std::string> bytes;
  for (const Text& n : names) bytes.push_back(toUtf8(n));
  return namesText(bytes);
}

// Where the summary's texts come from, most binding first: "textos del
// resumen: la línea de órdenes (txtNivel), sobre a.csv.diseno".
std::string textsSource(const CommandLine& options, const ShardDesign* first, std::span<const std::string> files,
                        const std::vector<std::optional<ShardDesign>>& designs) {
  std::vector<Text> named;
  for (const auto* list : {&summaryControls(), &lastVisitControls()})
    for (const Text& c : *list)
      if (assigned(options, c)) named.push_back(c);
  std::vector<std::string> from;
  if (!named.empty()) from.push_back("la línea de órdenes (" + namesText(named) + ")");
  if (options.design) from.push_back(*options.design + " (--diseno)");
  else if (first) from.push_back(first->path);
  else from.push_back("los valores por defecto de la ventana");
  std::string text = "textos del resumen: " + from.front();
  for (size_t i = 1; i < from.size(); ++i) text += ", sobre " + from[i];
  std::vector<std::string> without;
  for (size_t i = 0; i < files.size(); ++i)
    if (!designs[i]) without.push_back(files[i]);
  if (without.empty()) return text;
  if (without.size() > 1 && without.size() == files.size())
    return text + "; ningún fichero de resultados tiene su diseño al lado";
  constexpr size_t kNamed = 3;
  if (without.size() > kNamed + 1) {
    const size_t more = without.size() - kNamed;
    without.resize(kNamed);
    without.push_back(std::to_string(more) + " más");
  }
  return text + "; " + namesText(without) + (without.size() == 1 ? " no tiene" : " no tienen") + " su diseño al lado";
}

std::string rangesText(const std::vector<std::pair<long, long>>& ranges) {
  std::vector<std::string> texts;
  for (const auto& [first, last] : ranges)
    texts.push_back(std::to_string(first) + (last != first ? "-" + std::to_string(last) : std::string()));
  return namesText(texts);
}

[[noreturn]] void failOnFile(const std::string& message) { fail(ErrorKind::TypeMismatch, fromUtf8(message)); }

}  // namespace

const WindowTable& powerSummaryTable() {
  static const std::vector<ControlSpec> controls = [] {
    const WindowTable& form2 = form2Table();
    std::vector<ControlSpec> c(form2.controls.begin(), form2.controls.end());
    const bool hasLevel =
        std::any_of(c.begin(), c.end(), [](const ControlSpec& s) { return TextView(s.name) == u"txtNivel"; });
    if (!hasLevel) c.push_back({u"txtNivel", ControlKind::Text, u"0,05"});
    for (const ControlSpec& option : analysisControls()) c.push_back(option);
    return c;
  }();
  static const WindowTable table{u"Form2", controls};
  return table;
}

bool runPowerSummary(WindowState& window, RunEnvironment& env, std::span<const std::string> files,
                     const CommandLine& options, std::ostream& warnings) {
  std::string source;              // where the summary's texts came from
  std::vector<std::string> notes;  // warnings
  const bool ok = runTrapped(env.screen, [&] {
    // The designs beside the files, checked against each other before any
    // results file is read.
    std::vector<std::optional<ShardDesign>> designs;
    for (const std::string& name : files) designs.push_back(designBeside(name));
    const ShardDesign* first = nullptr;
    const bool levelGiven = options.design || assigned(options, u"txtNivel");
    for (const auto& d : designs) {
      if (!d) continue;
      if (!first) {
        first = &*d;
        continue;
      }
      checkSameStudy(*first, *d, levelGiven);
      if (const std::vector<Text> other = otherDifferences(*first, *d); !other.empty())
        notes.push_back("los diseños " + first->path + " y " + d->path + " difieren en " + namesText(other) +
                        ": el resumen junta réplicas de diseños distintos");
    }
    // The first design's texts, under those of the command line (an
    // analysis given there is taken whole: the design's options of that
    // group give way).
    if (first && !options.design)
      for (const auto* list : {&summaryControls(), &lastVisitControls()})
        for (const Text& c : *list) {
          if (assigned(options, c) || !window.has(c) || !first->design.window.has(c)) continue;
          const ControlKind kind = window.find(c)->kind;
          if (kind == ControlKind::Option) {
            const TextView group = optionGroup(c);
            const bool groupGiven = std::any_of(options.assignments.begin(), options.assignments.end(),
                                                [&](const Assignment& a) { return optionGroup(a.control) == group; });
            if (!groupGiven && first->design.window.state(c) == 1) window.setState(c, 1);
          } else if (kind == ControlKind::CheckBox) {
            window.setState(c, first->design.window.state(c));
          } else {
            window.setText(c, first->design.window.text(c));
          }
        }
    source = textsSource(options, first, files, designs);

    // The texts are read as the design they came from was written, unless
    // the command line gives the separator.
    const RegionalSettings regional =
        first && !options.design && !options.decimal ? designRegional(first->design) : env.regional;
    const StudyInputs study = readStudyInputs(window, regional);
    const double level = study.level.get();
    const bool shift = window.state(u"chkModelMixte") != 1;
    // The texts' truth: what files without the column (of the slopes model,
    // the only analysis there was) are taken to have, and what files with it
    // must agree with when the command line gives it.
    const bool given = truthTextsGiven(options) || options.design;
    std::optional<GeneralModelInputs> texts;
    std::optional<std::vector<double>> textTruth;
    try {
      texts.emplace(study.design);
      textTruth = trueDifferences(*texts, AnalysisModel::RandomSlopes, kTreatmentRows);
    } catch (const RunError&) {
      if (given) throw;
    }
    PowerSummaryAccumulator summary(level, textTruth.value_or(std::vector<double>{}));
    std::map<int, double> fileTruth;  // what the files' rows say, by comparison
    std::string firstFile;
    int comparisons = 0;
    bool withoutTruth = false;
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string& name = files[i];
      std::error_code ec;
      if (std::filesystem::is_directory(systemPath(name), ec))
        fail(ErrorKind::PathFileAccess, u"'" + fromUtf8(name) + u"' es una carpeta, no un fichero de resultados");
      std::ifstream in(systemPath(name), std::ios::binary);
      if (!in) fail(ErrorKind::PathNotFound, u"no se puede abrir el fichero de resultados '" + fromUtf8(name) + u"'");
      PowerResultsReader reader(in, name);
      PowerResultRow row;
      std::map<int, double> ownTruth;  // this file's
      std::optional<AnalysisChoice> ownAnalysis;
      try {
        while (reader.next(row)) {
          try {
            summary.add(row);
            ownAnalysis = row.analysis;  // the same on every row: the summary refuses others
            if (!std::isnan(row.trueDifference)) ownTruth.try_emplace(row.group, row.trueDifference);
          } catch (const ResultsFileError& e) {
            reader.fail(e.what());
          }
        }
      } catch (const ResultsFileError& e) {
        failOnFile(e.what());
      }
      if (designs[i]) checkDesignOfFile(*designs[i], reader.comparisons(), ownTruth, ownAnalysis);
      fileTruth.insert(ownTruth.begin(), ownTruth.end());
      if (!reader.hasTruth() && !designs[i]) withoutTruth = true;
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
    // Files with a header and no row summarise nothing: a summary of 0
    // replicates would read as a study that ran.
    if (summary.rows() == 0)
      fail(ErrorKind::InvalidArgument,
           fromUtf8(files.size() == 1
                        ? "el fichero de resultados " + files[0] + " no tiene ninguna fila: no hay réplicas que resumir"
                        : std::string("ninguno de los ficheros de resultados tiene filas: no hay "
                                      "réplicas que resumir")));
    if (const auto missing = summary.missingReplicates(); !missing.empty())
      notes.push_back("faltan las réplicas " + rangesText(missing));
    if (withoutTruth && !given && comparisons > 0)
      notes.push_back(first && !options.design
                          ? "un fichero sin diferencia_real ni diseño al lado toma la diferencia real de " + first->path
                          : "un fichero sin diferencia_real toma la diferencia real de los textos de la ventana");
    // Texts given must say what the files say: their analysis, and the
    // truth of the files' analysis.
    const AnalysisChoice textAnalysis = analysisChoice(study);
    if ((analysisGiven(options) || options.design) && summary.analysis() && *summary.analysis() != textAnalysis)
      fail(ErrorKind::InvalidArgument,
           fromUtf8("los textos dan el análisis " + analysisWords(textAnalysis) + " y los ficheros de resultados, " +
                    analysisWords(*summary.analysis()) + ": no describen el diseño de esos ficheros"));
    // The truth of what the files' analysis compares.
    if (given && texts && summary.analysis())
      textTruth = trueDifferences(*texts, summary.analysis()->model, kTreatmentRows);
    if (given && textTruth)
      for (const auto& [g, file] : fileTruth) {
        const double text = (*textTruth)[g - 2];
        if (!sameDifference(file, text))
          fail(ErrorKind::InvalidArgument,
               fromUtf8("los textos dan una diferencia real de " + shortestText(text) + " al grupo " +
                        std::to_string(g) + " y los ficheros de resultados, " + shortestText(file) +
                        ": no describen el diseño de esos ficheros"));
      }
    PowerSummary result = summary.summary();
    if (!summary.analysis()) result.analysis = textAnalysis;
    result.shiftModel = shift;
    std::string table = formatPowerSummary(result, static_cast<char>(env.regional.decimal));
    if (!table.empty() && table.back() == '\n') table.pop_back();
    if (options.summaryCsv) writeSummaryCsv(env.files, *options.summaryCsv, result);
    env.screen.showMessage(fromUtf8(table));
  });
  if (!source.empty()) warnings << "simensayo-lote: " << source << "\n";
  for (const std::string& note : notes) warnings << "simensayo-lote: aviso: " << note << "\n";
  return ok;
}

}  // namespace simensayo
