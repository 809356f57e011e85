#pragma once
// The power summary's figures as CSV (RFC 4180, decimal point, CR LF), one
// row per comparison, for a program to read:
//
//   comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,
//   ic_superior,diferencia_real,media,sesgo,de,media_ee,cobertura,analisis,
//   grados_libertad
//
// comparacion is "grupo g - 1", "F pendientes" or "F última visita", as the
// text table heads its columns; numbers have the fewest digits that read
// back to the same double, and a figure the summary does not have is an
// empty field; analisis and grados_libertad, the same on every row, are the
// words of the results file.

#include <string>

#include "analysis/power_summary.h"

namespace simensayo {

inline constexpr char kPowerSummaryCsvHeader[] =
    "comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,ic_superior,"
    "diferencia_real,media,sesgo,de,media_ee,cobertura,analisis,grados_libertad";

// The header and the rows, each line with its CR LF.
std::string powerSummaryCsv(const PowerSummary& summary);

}  // namespace simensayo
