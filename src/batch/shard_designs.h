#pragma once
// The designs beside the results files that resumen-potencia reads: potencia
// leaves "<txtResultados>.diseno" beside each file it writes, and that design
// says what the results file does not carry (the level) and what it must
// agree with (the groups, the formula and the true differences).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyses.h"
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
// besides: txtNumVisitas and every txtVisita(k).
const std::vector<Text>& lastVisitControls();

struct ShardDesign {
  std::string results;  // the results file, as named
  std::string path;     // its design, results + ".diseno"
  Design design;
};

// The design beside a results file, or nothing when there is none. Throws
// RunError naming the design, and its line, when a file is there that is not
// a design of the general-model window.
std::optional<ShardDesign> designBeside(const std::string& results);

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

// "mmrm con grados de libertad kenward_roger".
std::string analysisWords(AnalysisChoice analysis);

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

}  // namespace simensayo
