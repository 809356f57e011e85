#include "batch/shard_designs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "batch/designs.h"
#include "batch/point_reading.h"
#include "batch/power_summary_order.h"
#include "common/data_format.h"
#include "common/platform.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/parameters.h"
#include "power/power_run.h"
#include "power/study_analysis.h"

namespace simensayo {
namespace {

// One thing the summary depends on, as a design says it.
struct Fact {
  std::string what;   // "el número de grupos (txtNumGrupos)"
  std::string value;  // equal values: the same
  std::string shown;  // as a message shows it
};

std::string quotedText(const Text& text) { return "'" + toUtf8(text) + "'"; }

std::optional<int> groupsOf(const WindowState& w) {
  try {
    return groupCount(w.text(u"txtNumGrupos"));
  } catch (const RunError&) {
    return std::nullopt;
  }
}

bool shiftModel(const WindowState& w) { return !ticked(w.state(u"chkModelMixte")); }

// The study's texts of a design, read with the separator it was written
// with (a design of no separator: the comma).
StudyInputs studyOf(const Design& d) { return readStudyInputs(d.window, designRegional(d)); }

// The truth of the design's own analysis.
std::vector<double> truthOf(const StudyInputs& in, int groups) {
  return trueDifferences(in.design, analysisChoice(in).model, groups);
}

std::vector<Fact> factsOf(const Design& d, bool withLevel) {
  const WindowState& w = d.window;
  const StudyInputs in = studyOf(d);
  std::vector<Fact> facts;
  if (withLevel) {
    const Text& level = w.text(u"txtNivel");
    std::string value;
    try {
      value = shortestText(in.level.get());
    } catch (const RunError& e) {
      value = "error: " + toUtf8(e.description());
    }
    facts.push_back({"el nivel de significación (txtNivel)", value, quotedText(level)});
  }
  const std::optional<int> groups = groupsOf(w);
  const Text& groupsText = w.text(u"txtNumGrupos");
  facts.push_back({"el número de grupos (txtNumGrupos)",
                   groups ? std::to_string(*groups) : "texto " + toUtf8(groupsText),
                   groups ? std::to_string(*groups) : quotedText(groupsText)});
  const int formula = shiftModel(w) ? 3 : ticked(w.state(u"chkVariacionPaciente")) ? 1 : 2;
  facts.push_back({"la fórmula del modelo (chkModelMixte y chkVariacionPaciente)", std::to_string(formula),
                   std::to_string(formula)});
  const AnalysisChoice analysis = analysisChoice(in);
  const AnalysisModelEntry& model = analysisModel(analysis.model);
  const DfRuleEntry& rule = dfRule(analysis.rule);
  facts.push_back({"el análisis (optAnalisis)", model.word, "'" + std::string(model.caption) + "'"});
  facts.push_back({"los grados de libertad (optGradosLibertad)", rule.word, "'" + std::string(rule.caption) + "'"});
  if (!groups) return facts;
  try {
    const std::vector<double> truth = truthOf(in, *groups);
    for (size_t i = 0; i < truth.size(); ++i) {
      const std::string text = shortestText(truth[i]);
      facts.push_back({"la diferencia real del grupo " + std::to_string(i + 2), text, text});
    }
  } catch (const RunError& e) {
    const std::string why = toUtf8(e.description());
    facts.push_back({"la diferencia real", "error: " + why, "no se puede calcular (" + why + ")"});
  }
  return facts;
}

[[noreturn]] void refuse(const std::string& message) { fail(ErrorKind::InvalidArgument, fromUtf8(message)); }

}  // namespace

const std::vector<Text>& summaryControls() {
  static const std::vector<Text> names = [] {
    std::vector<Text> n = {u"txtNivel", u"txtNumGrupos"};
    for (int g = 0; g < kTreatmentRows; ++g) n.push_back(elementName(u"txtEffectSize", g));
    for (const char16_t* c : {u"txtVisita(1)", u"chkModelMixte", u"chkVariacionPaciente"}) n.push_back(c);
    for (const ControlSpec& c : analysisControls()) n.push_back(c.name);
    return n;
  }();
  return names;
}

const std::vector<Text>& lastVisitControls() {
  static const std::vector<Text> names = [] {
    std::vector<Text> n = {u"txtNumVisitas"};
    for (int v = 0; v < kVisitRows; ++v)
      if (v != 1) n.push_back(elementName(u"txtVisita", v));  // txtVisita(1) is the summary's
    return n;
  }();
  return names;
}

std::string analysisWords(AnalysisChoice analysis) {
  return std::string(analysisModel(analysis.model).word) + " con grados de libertad " + dfRule(analysis.rule).word;
}

std::string shortestText(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

RegionalSettings designRegional(const Design& design) {
  return RegionalSettings::withDecimal(design.options.decimal.value_or(u','));
}

bool sameDifference(double a, double b) {
  return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

std::optional<ShardDesign> designBeside(const std::string& results) {
  const std::string path = results + ".diseno";
  std::error_code ec;
  // A link to nowhere is no design; anything else there must be one.
  if (!std::filesystem::exists(systemPath(path), ec)) return std::nullopt;
  try {
    if (std::filesystem::is_directory(systemPath(path), ec)) throw DesignError(0, "es una carpeta, no un diseño");
    ShardDesign shard{results, path, loadDesign(path, designTable(powerSummaryTable()))};
    // A study run with --lectura punto wrote its numbers with a point.
    if (shard.design.options.pointReading) readDesignAsWritten(shard.design.window);
    return shard;
  } catch (const DesignError& e) {
    std::string where = path;
    if (e.line() > 0) where += ", línea " + std::to_string(e.line());
    // Messages of the whole file name it already.
    const std::string what = e.what();
    fail(ErrorKind::TypeMismatch,
         fromUtf8(e.line() == 0 && what.find(path) != std::string::npos ? what : where + ": " + what));
  }
}

void checkSameStudy(const ShardDesign& first, const ShardDesign& other, bool levelGiven) {
  const std::vector<Fact> a = factsOf(first.design, !levelGiven);
  const std::vector<Fact> b = factsOf(other.design, !levelGiven);
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i].what != b[i].what || a[i].value != b[i].value)
      refuse("los diseños " + first.path + " y " + other.path + " difieren en " + a[i].what + ": " + a[i].shown +
             " y " + (a[i].what == b[i].what ? b[i].shown : b[i].what + " " + b[i].shown) +
             "; no son trozos del mismo diseño");
}

void checkDesignOfFile(const ShardDesign& design, int comparisons, const std::map<int, double>& fileTruth,
                       const std::optional<AnalysisChoice>& fileAnalysis) {
  const WindowState& w = design.design.window;
  const StudyInputs in = studyOf(design.design);
  if (fileAnalysis && *fileAnalysis != analysisChoice(in))
    refuse(design.path + " es del análisis " + analysisWords(analysisChoice(in)) + " y " + design.results + ", de " +
           analysisWords(*fileAnalysis) + ": el diseño no es el de ese fichero");
  const std::optional<int> groups = groupsOf(w);
  if (!groups) return;
  if (comparisons > 0 && comparisons + 1 != *groups)
    refuse(design.path + " es de " + std::to_string(*groups) + " grupos y " + design.results + " compara " +
           std::to_string(comparisons + 1) + ": el diseño no es el de ese fichero");
  std::vector<double> truth;
  try {
    truth = truthOf(in, *groups);
  } catch (const RunError&) {
    return;  // the run fails on such texts: its rows carry no truth to check
  }
  for (const auto& [g, file] : fileTruth) {
    const size_t i = static_cast<size_t>(g - 2);
    if (i < truth.size() && !sameDifference(truth[i], file))
      refuse(design.path + " da una diferencia real de " + shortestText(truth[i]) + " al grupo " + std::to_string(g) +
             " y " + design.results + ", " + shortestText(file) + ": el diseño no es el de ese fichero");
  }
}

std::vector<Text> otherDifferences(const ShardDesign& first, const ShardDesign& other) {
  // The data file's format: its options, one per kind.
  static const std::vector<Text> kLeftOut = [] {
    std::vector<Text> n = {u"txtResultados", u"txtBaseDatos", u"txtNumReplicas", u"txtPath",
                           u"chkEfectosIndependientes"};
    for (const DataFormatName& f : kDataFormats) n.emplace_back(f.option);
    return n;
  }();
  const std::vector<Text>& summary = summaryControls();
  const WindowState& a = first.design.window;
  const WindowState& b = other.design.window;
  std::vector<Text> differ;
  for (const ControlSpec& c : a.table().controls) {
    const TextView name = c.name;
    if (c.kind == ControlKind::Output || !b.has(name)) continue;
    if (std::find(summary.begin(), summary.end(), name) != summary.end()) continue;
    if (std::find(kLeftOut.begin(), kLeftOut.end(), name) != kLeftOut.end()) continue;
    const bool state = c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option;
    if (state ? a.state(name) != b.state(name) : a.text(name) != b.text(name)) differ.emplace_back(name);
  }
  return differ;
}

}  // namespace simensayo
