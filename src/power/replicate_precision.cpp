/*
 * Judges whether powers rest on enough replicates and words the warning when they do not. One
 * test, imprecise, serves both a study and a curve: the study's warning looks through its
 * comparisons for the widest interval, the curve's looks at the point of its answer. Both then
 * share one wording, which includes the number of replicates to ask for.
 */
#include "power/replicate_precision.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace simensayo {
namespace {

// std::to_chars ignores the locale and writes a point, which is then replaced by the separator
// asked for.
std::string fixed(double v, int decimals, char16_t decimal) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string s(buffer, ptr);
  for (char& c : s)
    if (c == '.') c = static_cast<char>(decimal);
  return s;
}

double halfInterval(const ComparisonSummary& c) { return (c.powerHigh - c.powerLow) / 2; }

bool imprecise(const ComparisonSummary& c) {
  // A comparison without replicates or with an interval that is not finite gets no warning, which
  // also keeps NaN out of the comparisons of widths.
  return c.replicates > 0 && std::isfinite(c.powerLow) && std::isfinite(c.powerHigh) &&
         (c.replicates < kFewestReplicates || halfInterval(c) > kWidestHalfInterval);
}

std::string warning(const std::string& what, const ComparisonSummary& c, char16_t decimal) {
  // The formula can give no more than the replicates already run, so the advice is raised to at
  // least one more than those.
  const long needed = std::max(replicatesForPrecision(c.powerLow, c.powerHigh), c.replicates + 1);
  return "aviso: " + what + " sale de " + std::to_string(c.replicates) +
         " réplicas (txtNumReplicas): error estándar Monte Carlo " + fixed(c.monteCarloSe, 3, decimal) +
         ", IC 95 % de la potencia " + fixed(c.powerLow, 3, decimal) + "-" + fixed(c.powerHigh, 3, decimal) + " (±" +
         fixed(halfInterval(c), 3, decimal) + "); para un IC de ±" + fixed(kWidestHalfInterval, 2, decimal) +
         " hacen falta unas " + std::to_string(needed) + " réplicas (txtNumReplicas=" + std::to_string(needed) + ")";
}

}  // namespace

long replicatesForPrecision(double low, double high) {
  // The binomial variance is largest nearest 1/2.
  const double p = std::clamp(0.5, std::min(low, high), std::max(low, high));
  const double z = 1.959963984540054;
  const double n = std::ceil(z * z * p * (1 - p) / (kWidestHalfInterval * kWidestHalfInterval));
  return std::max(kFewestReplicates, static_cast<long>(n));
}

std::string studyPrecisionWarning(const PowerSummary& summary, char16_t decimal) {
  const ComparisonSummary* widest = nullptr;
  for (const ComparisonSummary& c : summary.comparisons)
    if (imprecise(c) && (!widest || halfInterval(c) > halfInterval(*widest))) widest = &c;
  if (!widest) return {};
  const std::string what = widest->group == 0 ? "la potencia de la prueba F global"
                                              : "la potencia del grupo " + std::to_string(widest->group) + " - 1";
  return warning(what, *widest, decimal);
}

std::string curvePrecisionWarning(const PowerCurve& curve, char16_t decimal) {
  if (curve.answer.kind == CurveAnswerKind::NotReached) return {};
  const CurvePoint* at = curve.at(curve.answer.size);
  if (!at || !imprecise(at->global)) return {};
  return warning("la respuesta (" + std::to_string(at->size) + " pacientes por grupo)", at->global, decimal);
}

}  // namespace simensayo
