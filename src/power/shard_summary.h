#pragma once
// The summary of a power study from its results files (the shards of a
// study, in any order) and the designs beside them: potencia leaves
// "<txtResultados>.diseno" beside each file it writes, and that design says
// what the results file does not carry (the level) and what it must agree
// with (the groups, the formula, the analysis and the true differences).
// resumen-potencia reads the designs (batch/shard_designs.h) and shows what
// summarizeShards makes of them.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/power_summary.h"
#include "common/regional_settings.h"
#include "common/text.h"
#include "common/window_state.h"
#include "design/design_file.h"

namespace simensayo {

// The controls the summary reads: txtNivel, txtNumGrupos, txtEffectSize(0)
// to (4), txtVisita(1), chkModelMixte, chkVariacionPaciente, and the
// analysis's options (optAnalisis, optGradosLibertad).
const std::vector<Text>& summaryControls();

// The controls the MMRM's truth (the difference at the last visit) reads
// besides: txtNumVisitas and every txtVisita(k); in the trial by visits
// also its means, txtMedias(g), and txtVisitaPrincipal.
const std::vector<Text>& lastVisitControls();

struct ShardDesign {
  std::string results;  // the results file, as named
  std::string path;     // its design, results + ".diseno"
  Design design;
};

// Throws RunError naming both designs when they differ in what the summary
// depends on: the level (unless levelGiven: the command line's goes over
// both), the number of groups, the formula, the analysis, its df rule, or a
// true difference.
void checkSameStudy(const ShardDesign& first, const ShardDesign& other, bool levelGiven);

// Throws RunError when a design is not the one of the results file beside
// it: the file compares another number of groups, its rows are of another
// analysis or df rule, or carry another true difference. comparisons: the
// file's comparisons per replicate (0 when it has no whole replicate);
// fileTruth: the true difference its rows carry, by comparison;
// fileAnalysis: its rows' analysis (none for a file without rows).
void checkDesignOfFile(const ShardDesign& design, int comparisons, const std::map<int, double>& fileTruth,
                       const std::optional<AnalysisChoice>& fileAnalysis);

// The controls other than the summary's in which two designs differ, leaving
// out those that do not change the replicates (the files' names, the count
// of replicates, the data file's format, the scripts' folder and the box
// that potencia ticks).
std::vector<Text> otherDifferences(const ShardDesign& first, const ShardDesign& other);

// The separators a design is read with: those it was written with (the
// comma for a design that names none).
RegionalSettings designRegional(const Design& design);

// Whether two true differences are the same number, as written and read.
bool sameDifference(double a, double b);

// A double with the fewest digits that read back to it, as the results file
// writes it.
std::string shortestText(double v);

// What the command line gives of the summary's texts.
struct SummaryTexts {
  std::vector<Text> assigned;             // the controls CONTROL=TEXTO gives, over the designs
  std::optional<std::string> designFile;  // --diseno: its texts stand for the designs'
  bool decimalGiven = false;              // --decimal: the texts are read with it, not the design's
};

// What a summary of shards is made of; filled as it goes, so that what was
// found before a failure is still there.
struct ShardSummary {
  PowerSummary summary;
  std::string sources;             // where the texts came from: "textos del resumen: ..."
  std::vector<std::string> notes;  // warnings: shards that miss replicates, have no rows, differ
};

// The summary of the results files, each with its design beside it or none
// (designs[i] for files[i]), from the window's texts under the first design's
// and the command line's (the window takes them). regional: the separators of
// the command line, which read texts that come from no design. Throws the
// RunError of a file missing, a folder, not a results file, a row no fit
// makes, a design that is not its file's, shards of different designs or
// analyses, texts that contradict the files, a level outside (0, 1).
void summarizeShards(WindowState& window, std::span<const std::string> files,
                     const std::vector<std::optional<ShardDesign>>& designs, const SummaryTexts& given,
                     const RegionalSettings& regional, ShardSummary& out);

}  // namespace simensayo
