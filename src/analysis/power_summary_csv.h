#pragma once
// The power summary's figures as CSV (RFC 4180, decimal point, CR LF), one
// row per comparison, for a program to read:
//
//   comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,
//   ic_superior,diferencia_real,media,sesgo,de,media_ee,cobertura
//
// comparacion is "grupo g - 1" or "F pendientes", as the text table heads its
// columns; numbers have the fewest digits that read back to the same double,
// and a figure the summary does not have is an empty field.

#include <string>

#include "analysis/power_summary.h"

namespace simensayo {

inline constexpr char kPowerSummaryCsvHeader[] =
    "comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,ic_superior,"
    "diferencia_real,media,sesgo,de,media_ee,cobertura";

// The header and the rows, each line with its CR LF.
std::string powerSummaryCsv(const PowerSummary& summary);

}  // namespace simensayo
