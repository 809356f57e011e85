#pragma once
// The results file of a power study: one CSV row per replicate and
// comparison (RFC 4180, decimal point, CR LF), and its reader.
//
//   replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,
//   logverosimilitud_reml,diferencia_real,motivo,analisis,grados_libertad,
//   covarianza,robustos,visita_principal
//
// grupo g is group g minus group 1 in what the analysis compares (the slope
// for the slopes model, the mean at the last visit for the MMRM); p_global
// is the replicate's F test of all those differences at once, the same on
// each of its rows; diferencia_real is the model's true difference of that
// comparison, so that a file can be summarised on its own; motivo says why a
// fit is not `ok`; analisis and grados_libertad are the words of the model
// and the df rule (analysis/analyses.h); covarianza the word of the
// covariance structure (covariance_structure.h) of a model that takes one,
// empty for the others; robustos `si` where the standard errors are robust
// (sandwich), else `no`; visita_principal the visit the comparisons are at,
// empty for a model that compares no visit. Numbers are written with the
// fewest digits that read back to the same double; a number the fit did
// not make leaves its field empty. Files written before the last columns
// existed still read: those of fourteen columns are of the unstructured
// covariance, without robust errors, the primary visit not said; those of
// twelve columns and those of ten (without diferencia_real and motivo) are
// of the slopes model with its classical df, the only analysis there was.

#include <istream>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/analysis_fit.h"

namespace simensayo {

inline constexpr char kPowerResultsHeader[] =
    "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,logverosimilitud_reml,"
    "diferencia_real,motivo,analisis,grados_libertad,covarianza,robustos,visita_principal";
// The header of the files written before covarianza, robustos and
// visita_principal.
inline constexpr char kPowerResultsHeaderWithoutStructure[] =
    "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,logverosimilitud_reml,"
    "diferencia_real,motivo,analisis,grados_libertad";
// The header of the files written before analisis and grados_libertad.
inline constexpr char kPowerResultsHeaderWithoutAnalysis[] =
    "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,logverosimilitud_reml,"
    "diferencia_real,motivo";
// The header of the files written before diferencia_real and motivo.
inline constexpr char kPowerResultsHeaderWithoutTruth[] =
    "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,logverosimilitud_reml";

// The comparisons of a design: groups 2 to 5 against group 1.
inline constexpr int kHighestComparison = 5;

struct PowerResultRow {
  long replicate = 0;
  int group = 0;  // the comparison: group g minus group 1
  double estimate = 0, standardError = 0, df = 0, t = 0, p = 0, pGlobal = 0;
  FitStatus status = FitStatus::NotConverged;
  double logLikelihoodReml = 0;
  double trueDifference = std::numeric_limits<double>::quiet_NaN();  // not known (a file without the column)
  std::string reason;                                                // why the fit is not ok; empty for ok
  AnalysisChoice analysis;                                           // the model and the df rule of the fit
  int primaryVisit = 0;  // the visit the comparison is at; 0: none, or not said (an older file)
};

// The rows of one replicate's fit (none with a single group);
// trueDifferences[g - 2] is comparison g's true difference (NaN beyond the
// list); primaryVisit the visit the comparisons are at (0: none).
std::vector<PowerResultRow> powerResultRows(long replicate, const AnalysisFit& fit, AnalysisChoice analysis,
                                            std::span<const double> trueDifferences = {}, int primaryVisit = 0);

// The header line with its CR LF.
std::string powerResultsHeaderLine();
// One row as CSV text, with its CR LF.
std::string powerResultLine(const PowerResultRow& row);

class ResultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a results file row by row (CR LF or LF), holding one line at a time.
// A failure is a ResultsFileError whose message names the file and the line:
// a header or row not in the format above, a row that no fit can make (p
// outside [0, 1], a negative standard error, a number that is not finite, a
// replicate below 1, a comparison outside 2 to 5), or a replicate without
// all the comparisons of the file's first one.
class PowerResultsReader {
 public:
  // name: how messages call the file. Borrows `in` for its lifetime.
  PowerResultsReader(std::istream& in, std::string name);

  // The next row; false at the end of the file.
  bool next(PowerResultRow& row);

  const std::string& name() const { return name_; }
  long line() const { return line_; }  // of the row last returned
  long rows() const { return rows_; }
  // The comparisons per replicate (groups - 1); 0 before the first
  // replicate is complete, or in a file without rows.
  int comparisons() const { return comparisons_; }
  // Whether the file has the columns diferencia_real and motivo, and
  // analisis and grados_libertad (without them a row is of the slopes model
  // with its classical df), and covarianza, robustos and visita_principal.
  bool hasTruth() const { return hasTruth_; }
  bool hasAnalysis() const { return hasAnalysis_; }
  bool hasStructure() const { return hasStructure_; }

  // "<name>, línea <line>: <what>".
  [[noreturn]] void fail(const std::string& what) const;

 private:
  bool nextLine();
  void endReplicate();

  std::istream& in_;
  std::string name_;
  std::string text_;
  long line_ = 0, rows_ = 0;
  bool started_ = false, hasTruth_ = false, hasAnalysis_ = false, hasStructure_ = false;
  int comparisons_ = 0;
  long replicate_ = 0;  // the replicate whose rows are being read
  int lastGroup_ = 0;
  long replicateLine_ = 0;  // its last row's line
};

// Every row of a results file (tests and small files).
std::vector<PowerResultRow> readPowerResults(std::istream& in, const std::string& name = "fichero de resultados");

}  // namespace simensayo
