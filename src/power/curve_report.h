#pragma once
// What a power curve writes: its CSV file (RFC 4180, decimal point, CR LF),
// one row per size and comparison,
//
//   tamano,grupo,replicas,potencia,error_estandar_mc,ic_inferior,
//   ic_superior,potencia_analitica,potencia_global,tamanos,
//   potencia_analitica_global,ajustes
//
// (tamano the patients of the first group, of every group when they are
// equal; grupo g the comparison of group g with group 1; replicas the
// replicates simulated of that comparison; the power with its Monte Carlo
// standard error and Wilson's 95 % interval; potencia_analitica the closed
// form's, empty where there is none; potencia_global the F test's power of
// every comparison at once; tamanos the patients of each group, separated
// by ';'; potencia_analitica_global the closed form's power of that F test;
// ajustes the fits counted, the denominator of the power and its interval),
// and its text: the table and the answer line, with the run's decimal
// separator. The last three columns came later: a reader of the first nine
// reads them as before.

#include <string>

#include "power/power_curve.h"

namespace simensayo {

inline constexpr char kCurveCsvHeader[] =
    "tamano,grupo,replicas,potencia,error_estandar_mc,ic_inferior,ic_superior,potencia_analitica,potencia_global,"
    "tamanos,potencia_analitica_global,ajustes";

// The header and the rows of every finished size, each line with its CR LF.
std::string curveCsv(const PowerCurve& curve);

// "47 pacientes por grupo", or, with unequal groups, "47 pacientes en el
// primer grupo (47, 94 y 24)".
std::string curvePatientsText(const CurvePoint& point);

// The table, a line per size and comparison, lines ended by '\n'.
std::string curveTable(const PowerCurve& curve, char16_t decimal);

// "Tamaño mínimo para una potencia de 0,8: 34 pacientes por grupo (potencia
// 0,806, IC 95 % 0,781-0,829; con 33: 0,792)", or what the curve found
// instead (the smallest size reaches the target already, no size reaches
// it). A curve cut short before its answer says that the search stopped,
// which finished sizes reach the target and between which sizes the
// smallest one lies; empty when no size was finished.
std::string curveAnswerLine(const PowerCurve& curve, double target, char16_t decimal);

}  // namespace simensayo
