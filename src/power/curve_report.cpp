/*
 * Turns a power curve into Spanish text and CSV. The CSV and the table walk the points and their
 * comparisons in the same way, one row for each group compared with group 1, and repeat the global
 * power on each row of a size. The answer line picks its sentence by the kind of the curve's
 * answer; a curve without one goes to stoppedCurveLine, which works out bounds from the finished
 * points and relies on their ascending order of size.
 */
#include "power/curve_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/regional_settings.h"
#include "common/text.h"
#include "numerics/number_text.h"

namespace simensayo {
namespace {

std::string fixed(double v, int decimals, char16_t decimal) {
  // A missing power or error arrives as NaN and shows as a dash.
  if (!std::isfinite(v)) return "-";
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string s(buffer, ptr);
  // to_chars writes a point whatever the locale, so the run's separator is put in afterwards:
  // 0.8064 with 3 decimals and a comma gives 0,806. The cast keeps a single byte, so the separator
  // has to be an ASCII character.
  for (char& c : s)
    if (c == '.') c = static_cast<char>(decimal);
  return s;
}

// Right-aligns by characters, not bytes: UTF-8 continuation bytes are not counted, so "Tamaño", 7
// bytes but 6 characters, still gets one space in a column of 7. A text wider than its column is
// returned whole and pushes the rest of the line to the right.
std::string padded(std::string s, size_t width) {
  size_t columns = 0;
  for (unsigned char c : s) columns += (c & 0xC0) != 0x80;
  if (columns < width) s.insert(0, width - columns, ' ');
  return s;
}

std::string powerWithInterval(const ComparisonSummary& c, char16_t decimal) {
  return "potencia " + fixed(c.power, 3, decimal) + ", IC 95 % " + fixed(c.powerLow, 3, decimal) + "-" +
         fixed(c.powerHigh, 3, decimal);
}

// What the sizes finished before a stop tell of the answer: which of them
// reach the target already and between which sizes the smallest one lies.
std::string stoppedCurveLine(const PowerCurve& curve, double target, const std::string& goal, char16_t decimal) {
  if (curve.points.empty()) return {};
  std::vector<const CurvePoint*> reaching;
  for (const CurvePoint& p : curve.points)
    if (reaches(p.global, target)) reaching.push_back(&p);
  // One unequal group at one size is enough to change the wording for the whole sentence, since
  // "por grupo" would then be wrong for that size.
  bool equal = true;
  for (const CurvePoint& p : curve.points)
    for (int n : p.groupSizes) equal = equal && n == p.size;
  const std::string patients = equal ? " pacientes por grupo" : " pacientes en el primer grupo";
  auto sized = [&](const CurvePoint& p) {
    return std::to_string(p.size) + " (" + fixed(p.global.power, 3, decimal) + ")";
  };
  std::string s = "Búsqueda detenida antes de la respuesta: ";
  if (reaching.empty()) {
    // The points ascend, so the last one is the largest size finished.
    const CurvePoint& largest = curve.points.back();
    return s + "ninguno de los tamaños terminados alcanza la potencia objetivo de " + goal + " (con " +
           std::to_string(largest.size) + patients + ", el mayor, " + fixed(largest.global.power, 3, decimal) +
           "); el tamaño mínimo, si lo hay, es mayor que " + std::to_string(largest.size);
  }
  s += reaching.size() == 1 ? "alcanza la potencia objetivo de " + goal + " el tamaño "
                            : "alcanzan la potencia objetivo de " + goal + " los tamaños ";
  for (size_t i = 0; i < reaching.size(); ++i) {
    // The last size is joined with " y " and the ones between with commas, as in "40 (0,812), 50
    // (0,870) y 60 (0,913)".
    if (i > 0) s += i + 1 == reaching.size() ? " y " : ", ";
    s += sized(*reaching[i]);
  }
  // The largest finished size under the smallest that reaches, which does not.
  const CurvePoint& smallest = *reaching.front();
  const CurvePoint* below = nullptr;
  // Later matches overwrite earlier ones: with 20, 30 and 40 finished and only 40 reaching the
  // target, below ends at 30.
  for (const CurvePoint& p : curve.points)
    if (p.size < smallest.size && !reaches(p.global, target)) below = &p;
  // With no smaller size that falls short, only an upper bound is known.
  if (!below) return s + "; el tamaño mínimo es " + std::to_string(smallest.size) + patients + " o menos";
  // Neighbouring sizes settle the answer even though the search was cut short: if 33 falls short
  // and 34 reaches, no size is left between them.
  if (smallest.size - below->size == 1)
    return s + "; con " + sized(*below) + " no la alcanza: el tamaño mínimo es " + std::to_string(smallest.size) +
           patients;
  return s + "; el tamaño mínimo está entre " + sized(*below) + " y " + std::to_string(smallest.size) + patients;
}

}  // namespace

std::string curvePatientsText(const CurvePoint& p) {
  std::string s = std::to_string(p.size);
  bool equal = true;
  for (int n : p.groupSizes) equal = equal && n == p.size;
  if (equal) return s + " pacientes por grupo";
  s += " pacientes en el primer grupo (";
  for (size_t g = 0; g < p.groupSizes.size(); ++g) {
    if (g > 0) s += g + 1 == p.groupSizes.size() ? " y " : ", ";
    s += std::to_string(p.groupSizes[g]);
  }
  return s + ")";
}

std::string curveCsv(const PowerCurve& curve) {
  std::string out = std::string(kCurveCsvHeader) + "\r\n";
  for (const CurvePoint& p : curve.points) {
    for (const ComparisonSummary& c : p.summary.comparisons) {
      // Group 0 marks the global test, whose power has a column of its own, so it gets no row.
      if (c.group < 2) continue;
      out += std::to_string(p.size) + "," + std::to_string(c.group) + "," + std::to_string(c.replicates);
      for (double v : {c.power, c.monteCarloSe, c.powerLow, c.powerHigh}) {
        out += ',';
        appendCsvNumber(out, v);
      }
      out += ',';
      // The closed form's powers start at group 2, so group 3 reads entry 1. Without a closed form
      // the list is too short and the field stays empty between its commas.
      const size_t i = static_cast<size_t>(c.group - 2);
      if (i < p.closedForm.size()) appendCsvNumber(out, p.closedForm[i]);
      out += ',';
      appendCsvNumber(out, p.global.power);
      out += ',';
      // The semicolon keeps all the sizes in one unquoted field, as in 47;94;24.
      for (size_t g = 0; g < p.groupSizes.size(); ++g) out += (g ? ";" : "") + std::to_string(p.groupSizes[g]);
      out += ',';
      appendCsvNumber(out, p.closedFormGlobal);
      out += ',' + std::to_string(c.tested) + "\r\n";
    }
  }
  return out;
}

std::string curveTable(const PowerCurve& curve, char16_t decimal) {
  std::string out = padded("Tamaño", 7) + padded("Grupo", 7) + padded("Réplicas", 10) + padded("Ajustes", 9) +
                    padded("Potencia", 10) + padded("EE MC", 8) + padded("IC 95 %", 15) + padded("Analítica", 11) +
                    padded("Global", 8) + padded("Analítica global", 18) + "\n";
  bool searched = false;
  for (const CurvePoint& p : curve.points) {
    searched = searched || p.searched;
    for (const ComparisonSummary& c : p.summary.comparisons) {
      if (c.group < 2) continue;
      const size_t i = static_cast<size_t>(c.group - 2);
      // Without a power a single dash stands for the whole interval, not one for each limit.
      const std::string interval =
          std::isfinite(c.power) ? fixed(c.powerLow, 3, decimal) + "-" + fixed(c.powerHigh, 3, decimal) : "-";
      // The space in place of the star keeps the digits of searched and listed sizes in line.
      out += padded(std::to_string(p.size) + (p.searched ? "*" : " "), 7) + padded(std::to_string(c.group), 7) +
             padded(std::to_string(c.replicates), 10) + padded(std::to_string(c.tested), 9) +
             padded(fixed(c.power, 3, decimal), 10) + padded(fixed(c.monteCarloSe, 4, decimal), 8) +
             padded(interval, 15) + padded(i < p.closedForm.size() ? fixed(p.closedForm[i], 3, decimal) : "-", 11) +
             padded(fixed(p.global.power, 3, decimal), 8) + padded(fixed(p.closedFormGlobal, 3, decimal), 18) + "\n";
    }
  }
  if (searched) out += "(*) tamaño añadido por la búsqueda\n";
  return out;
}

std::string curveAnswerLine(const PowerCurve& curve, double target, char16_t decimal) {
  const std::string goal = toUtf8(regionalText(target, RegionalSettings::withDecimal(decimal)));
  const CurveAnswer& a = curve.answer;
  // Comes before the lookup below, because this text is built from all the finished sizes and not
  // from the answer's size.
  if (a.kind == CurveAnswerKind::NotReached) return stoppedCurveLine(curve, target, goal, decimal);
  const CurvePoint* at = curve.at(a.size);
  if (!at) return {};
  switch (a.kind) {
    case CurveAnswerKind::Found: {
      // The search ends on two neighbouring sizes, so the size one under the answer can be quoted
      // with its power to show that it falls short.
      const CurvePoint* below = curve.at(a.size - 1);
      std::string s = "Tamaño mínimo para una potencia de " + goal + ": " + curvePatientsText(*at) + " (" +
                      powerWithInterval(at->global, decimal);
      if (below) s += "; con " + std::to_string(below->size) + ": " + fixed(below->global.power, 3, decimal);
      return s + ")";
    }
    case CurveAnswerKind::SmallestReaches:
      return "Tamaño mínimo para una potencia de " + goal + ": " + curvePatientsText(*at) +
             " o menos: el menor tamaño de la lista ya la alcanza (" + powerWithInterval(at->global, decimal) + ")";
    case CurveAnswerKind::NoneReaches:
      return "Ningún tamaño de la lista alcanza una potencia de " + goal + ": con " + curvePatientsText(*at) +
             ", el mayor, la potencia es " + fixed(at->global.power, 3, decimal) + " (IC 95 % " +
             fixed(at->global.powerLow, 3, decimal) + "-" + fixed(at->global.powerHigh, 3, decimal) + ")";
    // Already returned above; named here so that the switch covers this kind too.
    case CurveAnswerKind::NotReached:
      break;
  }
  return {};
}

}  // namespace simensayo
