#pragma once
// The results file of a power study: one CSV row per replicate and
// comparison (RFC 4180, decimal point, CR LF), and its reader.
//
//   replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,logverosimilitud_reml
//
// grupo g is the slope of group g minus that of group 1; p_global is the
// replicate's F test of equal slopes, the same on each of its rows. Numbers
// are written with the fewest digits that read back to the same double; a fit
// without an estimate leaves its number fields empty.

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/mixed_model_fit.h"

namespace simensayo {

inline constexpr char kPowerResultsHeader[] =
    "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,logverosimilitud_reml";

struct PowerResultRow {
  long replica = 0;
  int grupo = 0;
  double estimacion = 0, errorEstandar = 0, gl = 0, t = 0, p = 0, pGlobal = 0;
  FitStatus convergencia = FitStatus::NotConverged;
  double logverosimilitudReml = 0;
};

// The rows of one replicate's fit (none with a single group).
std::vector<PowerResultRow> powerResultRows(long replica, const SlopesModelFit& fit);

// The header line with its CR LF.
std::string powerResultsHeaderLine();
// One row as CSV text, with its CR LF.
std::string powerResultLine(const PowerResultRow& row);

class ResultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a results file (CR LF or LF). Throws ResultsFileError naming the line
// when the header or a row is not the format above.
std::vector<PowerResultRow> readPowerResults(std::istream& in);

}  // namespace simensayo
