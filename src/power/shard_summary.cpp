/*
 * Turns the results files of one power study, and the designs stored beside them, into a single
 * summary. summarizeShards compares the designs with each other, puts the first one's texts into
 * the window under those of the command line, reads the window as a study and feeds the rows of
 * each file to one accumulator. Once a file is read, its analysis, number of groups and true
 * differences are compared with its own design; at the end, texts given explicitly are compared
 * with what the files say. A contradiction in something the summary depends on throws, while other
 * oddities become notes and the summary goes on. The window has to take the design's texts before
 * the study is read from it.
 */
#include "power/shard_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/power_results.h"
#include "common/data_format.h"
#include "common/design_limits.h"
#include "common/platform.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "general_model/inputs.h"
#include "general_model/study_inputs.h"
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

// Empty when groupCount throws on the text. factsOf then compares the raw text instead, and
// checkDesignOfFile skips the checks that need a number.
std::optional<int> groupsOf(const WindowState& w) {
  try {
    return groupCount(w.text(u"txtNumGrupos"));
  } catch (const RunError&) {
    return std::nullopt;
  }
}

// A window without the box is not a shift model: the box has to exist and be unticked.
bool shiftModel(const WindowState& w) { return w.has(u"chkModelMixte") && !ticked(w.state(u"chkModelMixte")); }

bool generalModelWindow(const WindowState& w) { return TextView(w.table().name) != kMarginalWindow; }

// The study's texts of a design, read with the separator it was written
// with (a design of no separator: the comma).
StudyInputs studyOf(const Design& d) { return readStudyInputs(d.window, designRegional(d)); }

// The truth of the design's own analysis.
std::vector<double> truthOf(const StudyInputs& in, int groups) {
  return trueDifferences(in, analysisChoice(in).model, groups);
}

// The order of the facts matters, since checkSameStudy compares two lists by position. A fact that
// not every design has comes after the one that decides it: the covariance after the analysis, the
// true differences after the number of groups. Two lists of different shape therefore differ first
// in the fact that explains why.
std::vector<Fact> factsOf(const Design& d, bool withLevel) {
  const WindowState& w = d.window;
  const StudyInputs in = studyOf(d);
  std::vector<Fact> facts;
  if (withLevel) {
    const Text& level = w.text(u"txtNivel");
    std::string value;
    // A level that cannot be read does not stop the comparison: its error becomes the value, so
    // two designs with the same unreadable level still agree, and one readable and one unreadable
    // differ.
    try {
      value = shortestText(in.level.get());
    } catch (const RunError& e) {
      value = "error: " + toUtf8(e.description());
    }
    facts.push_back({"el nivel de significación (txtNivel)", value, quotedText(level)});
  }
  const std::optional<int> groups = groupsOf(w);
  const Text& groupsText = w.text(u"txtNumGrupos");
  // The prefix "texto " keeps a text that is no valid count from comparing equal to a number.
  facts.push_back({"el número de grupos (txtNumGrupos)",
                   groups ? std::to_string(*groups) : "texto " + toUtf8(groupsText),
                   groups ? std::to_string(*groups) : quotedText(groupsText)});
  if (generalModelWindow(w)) {
    // An unticked chkModelMixte gives 3 whatever chkVariacionPaciente says; otherwise that second
    // box decides between 1 (ticked) and 2. Two designs that differ in a box without effect on the
    // formula therefore agree here.
    const int formula = shiftModel(w) ? 3 : ticked(w.state(u"chkVariacionPaciente")) ? 1 : 2;
    facts.push_back({"la fórmula del modelo (chkModelMixte y chkVariacionPaciente)", std::to_string(formula),
                     std::to_string(formula)});
  } else {
    facts.push_back({"el modelo (la ventana del diseño)", toUtf8(kMarginalWindow), toUtf8(kMarginalWindow)});
  }
  const AnalysisChoice analysis = analysisChoice(in);
  const AnalysisModelEntry& model = analysisModel(analysis.model);
  const DfRuleEntry& rule = dfRule(analysis.rule);
  facts.push_back({"el análisis (optAnalisis)", model.word, "'" + std::string(model.caption) + "'"});
  facts.push_back({"los grados de libertad (optGradosLibertad)", rule.word, "'" + std::string(rule.caption) + "'"});
  // For a model that takes no structure, the ticked covariance option changes nothing, so it is
  // not a fact to compare.
  if (model.takesStructure) {
    const CovarianceStructureEntry& structure = covarianceStructure(analysis.structure);
    facts.push_back({"la covarianza (optCovarianza)", structure.word, "'" + std::string(structure.caption) + "'"});
  }
  facts.push_back({"los errores estándar robustos (chkRobusto)", analysis.robust ? "si" : "no",
                   analysis.robust ? "marcado" : "sin marcar"});
  // The true differences are listed group by group, which needs the number of groups; the facts so
  // far already carry the unreadable text.
  if (!groups) return facts;
  try {
    const std::vector<double> truth = truthOf(in, *groups);
    for (size_t i = 0; i < truth.size(); ++i) {
      // The shortest text that reads back tells any two different numbers apart, so comparing
      // these strings compares the doubles exactly, without the tolerance of sameDifference.
      const std::string text = shortestText(truth[i]);
      // truth[0] compares group 2 with group 1, hence i + 2.
      facts.push_back({"la diferencia real del grupo " + std::to_string(i + 2), text, text});
    }
  } catch (const RunError& e) {
    // As with the level, the reason for the failure is the value: two designs that fail alike
    // agree, and one that fails differs from one that gives numbers, because the label differs
    // too.
    const std::string why = toUtf8(e.description());
    facts.push_back({"la diferencia real", "error: " + why, "no se puede calcular (" + why + ")"});
  }
  return facts;
}

[[noreturn]] void refuse(const std::string& message) { fail(ErrorKind::InvalidArgument, fromUtf8(message)); }

// Whether the command line assigns the control.
bool assigned(const SummaryTexts& options, TextView control) {
  return std::find(options.assigned.begin(), options.assigned.end(), control) != options.assigned.end();
}

// Whether it assigns an option of the analysis.
bool analysisGiven(const SummaryTexts& options) {
  // The list also holds chkRobusto and the covariance options, so giving one of those counts as
  // giving the analysis.
  return std::any_of(analysisControls().begin(), analysisControls().end(),
                     [&](const ControlSpec& c) { return assigned(options, c.name); });
}

// Whether it assigns any of the controls the truth is derived from.
bool truthTextsGiven(const SummaryTexts& options) {
  // txtVisita(1) is tested by name because lastVisitControls() leaves it out.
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
std::string textsSource(const SummaryTexts& options, const ShardDesign* first, std::span<const std::string> files,
                        const std::vector<std::optional<ShardDesign>>& designs) {
  std::vector<Text> named;
  for (const auto* list : {&summaryControls(), &lastVisitControls()})
    for (const Text& c : *list)
      if (assigned(options, c)) named.push_back(c);
  // The most binding source goes first. A design file given with --diseno hides the first shard's
  // design, whose texts are not taken in that case.
  std::vector<std::string> from;
  if (!named.empty()) from.push_back("la línea de órdenes (" + namesText(named) + ")");
  if (options.designFile) from.push_back(*options.designFile + " (--diseno)");
  else if (first) from.push_back(first->path);
  else from.push_back("los valores por defecto de la ventana");
  std::string text = "textos del resumen: " + from.front();
  for (size_t i = 1; i < from.size(); ++i) text += ", sobre " + from[i];
  std::vector<std::string> without;
  // designs runs parallel to files: designs[i] is the one beside files[i], or none.
  for (size_t i = 0; i < files.size(); ++i)
    if (!designs[i]) without.push_back(files[i]);
  if (without.empty()) return text;
  // A single file without a design falls through to the singular wording at the end.
  if (without.size() > 1 && without.size() == files.size())
    return text + "; ningún fichero de resultados tiene su diseño al lado";
  constexpr size_t kNamed = 3;
  // Four names are listed in full, since cutting them to three would just replace one name by "1
  // más". Five become three names and "2 más". The list still has four entries then, so the plural
  // below holds.
  if (without.size() > kNamed + 1) {
    const size_t more = without.size() - kNamed;
    without.resize(kNamed);
    without.push_back(std::to_string(more) + " más");
  }
  return text + "; " + namesText(without) + (without.size() == 1 ? " no tiene" : " no tienen") + " su diseño al lado";
}

// A range of one number is written once: (3, 3) and (7, 9) give "3 y 7-9".
std::string rangesText(const std::vector<std::pair<long, long>>& ranges) {
  std::vector<std::string> texts;
  for (const auto& [first, last] : ranges)
    texts.push_back(std::to_string(first) + (last != first ? "-" + std::to_string(last) : std::string()));
  return namesText(texts);
}

// The kind separates trouble in a results file's content from refuse(), which reports a design
// that does not match.
[[noreturn]] void failOnFile(const std::string& message) { fail(ErrorKind::TypeMismatch, fromUtf8(message)); }

// The designs checked against each other before any results file is read;
// the first one, or none.
const ShardDesign* checkDesigns(const std::vector<std::optional<ShardDesign>>& designs, bool levelGiven,
                                std::vector<std::string>& notes) {
  const ShardDesign* first = nullptr;
  for (const auto& d : designs) {
    if (!d) continue;
    if (!first) {
      // Points into the caller's vector, so the result is valid for as long as designs is left
      // unchanged.
      first = &*d;
      continue;
    }
    // Each later design is compared with the first and not with every other. The call throws on
    // the first difference, so the note below is about designs that agree in what the summary
    // depends on.
    checkSameStudy(*first, *d, levelGiven);
    if (const std::vector<Text> other = otherDifferences(*first, *d); !other.empty())
      notes.push_back("los diseños " + first->path + " y " + d->path + " difieren en " + namesText(other) +
                      ": el resumen junta réplicas de diseños distintos");
  }
  return first;
}

// The first design's texts into the window, under those of the command
// line (an analysis given there is taken whole: the design's options of
// that group give way).
void takeDesignTexts(WindowState& window, const ShardDesign& first, const SummaryTexts& given) {
  for (const auto* list : {&summaryControls(), &lastVisitControls()})
    for (const Text& c : *list) {
      // A text of the command line stays as it is, and a control has to exist in both windows: the
      // design may come from another window with other controls.
      if (assigned(given, c) || !window.has(c) || !first.design.window.has(c)) continue;
      const ControlKind kind = window.find(c)->kind;
      if (kind == ControlKind::Option) {
        const TextView group = optionGroup(c);
        // Assigning one option of a group blocks the whole group. With optAnalisis(2) given, a
        // design with optAnalisis(1) ticked does not bring its own option in beside it.
        const bool groupGiven = std::any_of(given.assigned.begin(), given.assigned.end(),
                                            [&](const Text& a) { return optionGroup(a) == group; });
        // An unticked option of the design is passed over; what is copied is the choice, not the
        // state of each button.
        if (!groupGiven && first.design.window.state(c) == 1) window.setState(c, 1);
      } else if (kind == ControlKind::CheckBox) {
        // Copied in both directions: a box the design leaves unticked is unticked in the window as
        // well.
        window.setState(c, first.design.window.state(c));
      } else {
        window.setText(c, first.design.window.text(c));
      }
    }
}

// What the results files' rows say besides their sums.
struct FilesRead {
  std::map<int, double> truth;  // the true difference by comparison
  int comparisons = 0;          // per replicate, of the first file with rows
  bool withoutTruth = false;    // a file without the column and without a design
};

// Every file's rows into summary, each file checked against its design.
FilesRead sumFiles(std::span<const std::string> files, const std::vector<std::optional<ShardDesign>>& designs,
                   PowerSummaryAccumulator& summary, std::vector<std::string>& notes) {
  FilesRead read;
  std::string firstFile;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i];
    // With the error code, is_directory returns false instead of throwing on a path it cannot look
    // at, and the opening below reports that. Folders are sorted out first because on some systems
    // a stream opens one and fails only when reading.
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
          // NaN stands for a row without a true difference. try_emplace keeps the first value of
          // each group in this file.
          if (!std::isnan(row.trueDifference)) ownTruth.try_emplace(row.group, row.trueDifference);
        } catch (const ResultsFileError& e) {
          // A row the summary refuses is handed to the reader, so it is reported the same way as a
          // row that cannot be read; a ResultsFileError thrown from here reaches the outer
          // handler.
          reader.fail(e.what());
        }
      }
    } catch (const ResultsFileError& e) {
      failOnFile(e.what());
    }
    // Possible only now, when the whole file has been read. The rows are already in the summary,
    // but a mismatch throws and the half-filled summary goes with it.
    if (designs[i]) checkDesignOfFile(*designs[i], reader.comparisons(), ownTruth, ownAnalysis);
    // insert leaves a group that is already there alone, so the value of the earliest file stands.
    read.truth.insert(ownTruth.begin(), ownTruth.end());
    // Neither the file nor a design says what the truth was; summarizeShards adds a note that it
    // comes from elsewhere.
    if (!reader.hasTruth() && !designs[i]) read.withoutTruth = true;
    if (reader.rows() == 0) {
      notes.push_back(name + " no tiene ninguna fila");
      continue;
    }
    // Zero means that no file has set the count yet. Files without rows have left the loop by now,
    // so an empty first shard does not fix it.
    if (read.comparisons == 0) {
      read.comparisons = reader.comparisons();
      firstFile = name;
    } else if (reader.comparisons() != read.comparisons) {
      // Comparisons are against group 1, so there is one more group than comparisons: 3
      // comparisons are 4 groups.
      failOnFile(name + " compara " + std::to_string(reader.comparisons() + 1) + " grupos y " + firstFile + " " +
                 std::to_string(read.comparisons + 1) + ": no son trozos del mismo diseño");
    }
  }
  return read;
}

}  // namespace

// A name in this list is copied from the first design into the window, named in the sources when
// the command line gives it, and passed over by otherDifferences. Adding a control changes all
// three.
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

// Unlike the summary's own controls, these are not passed over by otherDifferences, so designs
// that differ in one of them get a note even when their true differences agree.
const std::vector<Text>& lastVisitControls() {
  static const std::vector<Text> names = [] {
    // txtVisita counts from 0, so its index 1 is the second box, while txtMedias counts its groups
    // from 1.
    std::vector<Text> n = {u"txtNumVisitas"};
    for (int v = 0; v < kVisitRows; ++v)
      if (v != 1) n.push_back(elementName(u"txtVisita", v));  // txtVisita(1) is the summary's
    // The trial by visits' truth: its typed means, at its primary visit.
    for (int g = 1; g <= kTreatmentRows; ++g) n.push_back(elementName(u"txtMedias", g));
    n.push_back(u"txtVisitaPrincipal");
    return n;
  }();
  return names;
}

// to_chars without a format writes the shortest text that reads back to the same double, with a
// point whatever the locale. The longest takes 24 characters, such as -2.2250738585072014e-308, so
// the buffer suffices and the error code need not be looked at.
std::string shortestText(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

RegionalSettings designRegional(const Design& design) {
  return RegionalSettings::withDecimal(design.options.decimal.value_or(u','));
}

// The tolerance is absolute up to 1 and relative above: 1e-12 for differences near 0.5, 1e-9 near
// 1000. So 0.3 and 0.30000000000000004 are the same. NaN equals nothing, not even another NaN.
bool sameDifference(double a, double b) {
  return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

void checkSameStudy(const ShardDesign& first, const ShardDesign& other, bool levelGiven) {
  const std::vector<Fact> a = factsOf(first.design, !levelGiven);
  const std::vector<Fact> b = factsOf(other.design, !levelGiven);
  // Stops at the first position where the label or the value differs. When the labels differ, the
  // message shows the second design's label too, since its value would make no sense under the
  // first one's.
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
  // Compared before the truth, because the true differences below are those of the design's
  // analysis and would mean something else for rows of another.
  if (fileAnalysis && *fileAnalysis != analysisChoice(in))
    refuse(design.path + " es del análisis " + analysisWords(analysisChoice(in)) + " y " + design.results + ", de " +
           analysisWords(*fileAnalysis) + ": el diseño no es el de ese fichero");
  const std::optional<int> groups = groupsOf(w);
  if (!groups) return;
  // Zero comparisons means the file has no whole replicate to count, so the number of groups
  // cannot be checked.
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
    // Group 2 is entry 0. A group below 2 turns into a huge index and is skipped by the bound,
    // like a group beyond the design's.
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
  // Compares the controls that both windows have, in the order of the first one's table. Controls
  // of kind Output are left out.
  for (const ControlSpec& c : a.table().controls) {
    const TextView name = c.name;
    if (c.kind == ControlKind::Output || !b.has(name)) continue;
    if (std::find(summary.begin(), summary.end(), name) != summary.end()) continue;
    if (std::find(kLeftOut.begin(), kLeftOut.end(), name) != kLeftOut.end()) continue;
    // Boxes and options are compared by state, the rest by text as typed, so "1,5" and "1,50" are
    // listed as different here although they read as the same number.
    const bool state = c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option;
    if (state ? a.state(name) != b.state(name) : a.text(name) != b.text(name)) differ.emplace_back(name);
  }
  return differ;
}

void summarizeShards(WindowState& window, std::span<const std::string> files,
                     const std::vector<std::optional<ShardDesign>>& designs, const SummaryTexts& given,
                     const RegionalSettings& regional, ShardSummary& out) {
  const bool designGiven = given.designFile.has_value();
  // The designs' own levels need not agree when --diseno or txtNivel replaces them. This runs
  // before any results file is opened, so mixed designs are refused early.
  const ShardDesign* first = checkDesigns(designs, designGiven || assigned(given, u"txtNivel"), out.notes);
  if (first && !designGiven) takeDesignTexts(window, *first, given);
  out.sources = textsSource(given, first, files, designs);

  // The texts are read as the design they came from was written, unless
  // the command line gives the separator.
  const StudyInputs study =
      readStudyInputs(window, first && !designGiven && !given.decimalGiven ? designRegional(first->design) : regional);
  // A level that cannot be read throws here, before the files are read.
  const double level = study.level.get();
  // The texts' truth: what files without the column (of the slopes model,
  // the only analysis there was) are taken to have, and what files with it
  // must agree with when the command line gives it.
  const bool truthGiven = truthTextsGiven(given) || designGiven;
  std::optional<std::vector<double>> textTruth;
  // Computed for all kTreatmentRows groups because the files have not yet said how many they
  // compare. A failure matters only when the user gave these texts; otherwise the accumulator gets
  // an empty list.
  try {
    textTruth = trueDifferences(study, AnalysisModel::RandomSlopes, kTreatmentRows);
  } catch (const RunError&) {
    if (truthGiven) throw;
  }
  PowerSummaryAccumulator summary(level, textTruth.value_or(std::vector<double>{}));
  const FilesRead read = sumFiles(files, designs, summary, out.notes);
  // Files with a header and no row summarise nothing: a summary of 0
  // replicates would read as a study that ran.
  if (summary.rows() == 0)
    fail(ErrorKind::InvalidArgument,
         fromUtf8(files.size() == 1
                      ? "el fichero de resultados " + files[0] + " no tiene ninguna fila: no hay réplicas que resumir"
                      : std::string("ninguno de los ficheros de resultados tiene filas: no hay "
                                    "réplicas que resumir")));
  // Gaps do not stop the summary: it is made from the replicates there are, and the note names the
  // ranges.
  if (const auto missing = summary.missingReplicates(); !missing.empty())
    out.notes.push_back("faltan las réplicas " + rangesText(missing));
  // Nothing to warn about when the user gave the truth, nor when no file had a whole replicate.
  if (read.withoutTruth && !truthGiven && read.comparisons > 0)
    out.notes.push_back(first && !designGiven
                            ? "un fichero sin diferencia_real ni diseño al lado toma la diferencia real de " +
                                  first->path
                            : "un fichero sin diferencia_real toma la diferencia real de los textos de la ventana");
  // Texts given must say what the files say: their analysis, and the truth
  // of the files' analysis.
  const AnalysisChoice textAnalysis = analysisChoice(study);
  // Without texts given, the window may just hold its defaults, so a different analysis in the
  // files is no contradiction.
  if ((analysisGiven(given) || designGiven) && summary.analysis() && *summary.analysis() != textAnalysis)
    fail(ErrorKind::InvalidArgument,
         fromUtf8("los textos dan el análisis " + analysisWords(textAnalysis) + " y los ficheros de resultados, " +
                  analysisWords(*summary.analysis()) + ": no describen el diseño de esos ficheros"));
  // The truth of what the files' analysis compares.
  if (truthGiven && textTruth && summary.analysis())
    textTruth = trueDifferences(study, summary.analysis()->model, kTreatmentRows);
  // By now textTruth is that of the files' analysis: the one made before reading was for the
  // slopes model, and an MMRM estimates another quantity.
  if (truthGiven && textTruth)
    for (const auto& [g, file] : read.truth) {
      // Group 2 is entry 0. In a trial by visits, a group beyond the texts' number of groups is
      // NaN here, which sameDifference refuses, so that mismatch is reported as well.
      const double text = (*textTruth)[g - 2];
      if (!sameDifference(file, text))
        fail(ErrorKind::InvalidArgument, fromUtf8("los textos dan una diferencia real de " + shortestText(text) +
                                                  " al grupo " + std::to_string(g) + " y los ficheros de resultados, " +
                                                  shortestText(file) + ": no describen el diseño de esos ficheros"));
    }
  // Filled last: when something above throws, out already holds the sources and the notes gathered
  // so far.
  out.summary = summary.summary();
  if (!summary.analysis()) out.summary.analysis = textAnalysis;
  out.summary.shiftModel = window.has(u"chkModelMixte") && window.state(u"chkModelMixte") != 1;
}

}  // namespace simensayo
