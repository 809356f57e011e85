/*
 * Accumulates result rows into the power, bias and coverage figures of each comparison and prints
 * them as a table. PowerSummaryAccumulator::add first checks a row against the earlier ones (same
 * analysis, replicate not repeated, same true difference) and only then counts it, so a refused
 * row adds nothing to the counts or sums. It keeps totals and ranges of replicate numbers instead
 * of rows, and summary() derives the figures from them without changing them. The global F test is
 * tallied apart, on the rows of group 2. A figure that cannot be computed is NaN, which the
 * formatting shows as "-".
 */
#include "analysis/power_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/distributions.h"
#include "analysis/robust_rule.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZ975 = 1.959963984540054;

// The interval is Wilson's score interval for a proportion, which keeps a width even when the
// Monte Carlo error is 0. With 80 rejections in 100 tests the power is 0.8, its error 0.04 and the
// interval 0.7112 to 0.8666; with 10 in 10 the error is 0 but the lower bound is still 0.7225.
void setPower(ComparisonSummary& c) {
  // Without a tested fit there is no denominator, so the figures are NaN rather than a power of 0.
  if (c.tested == 0) {
    c.power = c.monteCarloSe = c.powerLow = c.powerHigh = kNaN;
    return;
  }
  const double n = static_cast<double>(c.tested);
  const double p = static_cast<double>(c.rejections) / n;
  c.power = p;
  c.monteCarloSe = std::sqrt(p * (1.0 - p) / n);
  const double z2 = kZ975 * kZ975;
  const double centre = (p + z2 / (2.0 * n)) / (1.0 + z2 / n);
  const double half = kZ975 * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n)) / (1.0 + z2 / n);
  // At 0 and at 1 the interval's bound is the estimate itself (the
  // rounding of centre -/+ half would leave it out).
  c.powerLow = c.rejections == 0 ? 0.0 : std::max(0.0, centre - half);
  c.powerHigh = c.rejections == c.tested ? 1.0 : std::min(1.0, centre + half);
}

void count(ComparisonSummary& c, FitStatus status) {
  ++c.replicates;
  switch (status) {
    case FitStatus::Converged:
      ++c.converged;
      break;
    case FitStatus::Boundary:
      ++c.boundary;
      break;
    case FitStatus::NotIdentifiable:
      ++c.notIdentifiable;
      break;
    case FitStatus::NotConverged:
      ++c.notConverged;
      break;
  }
}

// Whether a row is one of the fits its comparison's figures count: a fit
// with estimates whose estimate, standard error, df and p are all there.
bool counts(const PowerResultRow& r) {
  // NaN fails both > 0 comparisons, so a missing standard error or df excludes the row. Excluding
  // a standard error of 0 also keeps the division by it in add() valid.
  return hasEstimates(r.status) && !std::isnan(r.estimate) && r.standardError > 0 && r.df > 0 && !std::isnan(r.p);
}

// Two truths the same design gives, up to the digits of a text.
bool sameTruth(double a, double b) {
  // The tolerance is absolute up to 1 and relative above it: 1e-12 for truths near 0, 1e-9 for
  // truths near 1000.
  return a == b || std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

std::string withDecimal(std::string s, char decimal) {
  if (decimal != '.')
    for (char& c : s)
      if (c == '.') c = decimal;
  return s;
}

std::string fixed(double v, int decimals, char decimal) {
  if (std::isnan(v)) return "-";
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  // A value whose fixed form does not fit the buffer is shown as "-", never cut short.
  if (ec != std::errc()) return "-";
  std::string s(buffer, ptr);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.0000"
  return withDecimal(s, decimal);
}

std::string significant(double v, char decimal) {
  if (std::isnan(v)) return "-";
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  if (ec != std::errc()) return "-";
  return withDecimal(std::string(buffer, ptr), decimal);
}

// Every digit: the level as typed reads back from it.
std::string allDigits(double v, char decimal) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc()) return "-";
  return withDecimal(std::string(buffer, ptr), decimal);
}

}  // namespace

void ExactSum::add(double x) {
  // Shewchuk's partials: each addition is split into the rounded sum and
  // its exact error, which stay as non-overlapping terms.
  size_t i = 0;
  // The partials are kept from smallest to largest. A pass reads one and stores at most one, so i
  // never overtakes the element being read and the list is rewritten in place. Adding 1, 1e100 and
  // -1e100 leaves partials that sum to 1, where plain doubles give 0.
  for (double y : partials_) {
    // hi - x recovers the rounding error exactly only when x is the larger in magnitude, hence the
    // swap. The step also needs strict floating-point evaluation: an algebraic simplification
    // would make lo always 0.
    if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
    const double hi = x + y;
    const double lo = y - (hi - x);
    if (lo != 0.0) partials_[i++] = lo;
    x = hi;
  }
  partials_.resize(i);
  partials_.push_back(x);
}

double ExactSum::value() const {
  // The correctly rounded value of the exact sum, halves to even.
  size_t n = partials_.size();
  if (n == 0) return 0.0;
  double hi = partials_[--n], lo = 0;
  // Adds from the largest partial down and stops at the first inexact sum, since the smaller ones
  // can matter only when lo is exactly half a unit in the last place.
  while (n > 0) {
    const double x = hi, y = partials_[--n];
    hi = x + y;
    lo = y - (hi - x);
    if (lo != 0.0) break;
  }
  // In such a tie hi was rounded to even without regard to the partials left, and one with the
  // sign of lo puts the exact sum past the half. For 1 + 2^-53 + 2^-106, hi is 1 and lo is 2^-53;
  // doubling lo gives an exact step, so the result becomes 1 + 2^-52.
  if (n > 0 && ((lo < 0 && partials_[n - 1] < 0) || (lo > 0 && partials_[n - 1] > 0))) {
    const double y = lo * 2, x = hi + y;
    if (y == x - hi) hi = x;
  }
  return hi;
}

PowerSummaryAccumulator::PowerSummaryAccumulator(double level, std::vector<double> fallbackTruth)
    : level_(level), fallbackTruth_(std::move(fallbackTruth)) {
  // The F test covers several differences at once, so it has no single true one.
  global_.trueDifference = kNaN;
}

PowerSummaryAccumulator::Comparison& PowerSummaryAccumulator::comparison(int group) {
  auto [it, added] = comparisons_.try_emplace(group);
  // A new comparison starts with its truth unknown; the first row or fallback that gives one sets
  // it.
  if (added) {
    it->second.counts.group = group;
    it->second.truth = kNaN;
  }
  return it->second;
}

double PowerSummaryAccumulator::trueDifference(int group) const {
  // find, unlike operator[], adds no comparison for a group that has no rows.
  const auto it = comparisons_.find(group);
  return it != comparisons_.end() ? it->second.truth : kNaN;
}

std::string comparisonLabel(AnalysisModel model, int group) {
  // Group 0 stands for the global test, whose label depends on what the model estimates.
  if (group) return "grupo " + std::to_string(group) + " - 1";
  return analysisModel(model).estimand->globalLabel;
}

namespace {

// "mmrm con kenward_roger", with the structure and robust errors as
// analysisWords says them.
std::string shortAnalysisWords(const AnalysisChoice& a) {
  std::string words = analysisWords(a);
  const std::string rule = " con grados de libertad ";
  const size_t at = words.find(rule);
  if (at != std::string::npos) words.replace(at, rule.size(), " con ");
  return words;
}

}  // namespace

void PowerSummaryAccumulator::add(const PowerResultRow& r) {
  // One analysis for every row: a study's replicates are all fitted alike.
  if (analysis_ && *analysis_ != r.analysis)
    throw ResultsFileError("la fila es del análisis " + analysisWords(r.analysis) + " y las anteriores, de " +
                           shortAnalysisWords(*analysis_) + ": no son réplicas del mismo análisis");
  Comparison& c = comparison(r.group);
  // The replicate, unless seen: its range grows or a new one starts.
  auto next = c.seen.upper_bound(r.replicate);
  // seen holds disjoint ranges of replicates, first to last. next is the first range that starts
  // after this replicate, so only the one before it can already contain it.
  if (next != c.seen.begin()) {
    auto before = std::prev(next);
    if (r.replicate <= before->second)
      throw ResultsFileError("la réplica " + std::to_string(r.replicate) + " tiene dos filas del grupo " +
                             std::to_string(r.group) + " (¿un fichero dado dos veces?)");
  }
  // The row's truth, or for a row without one the fallback's; one truth
  // per comparison.
  const size_t index = static_cast<size_t>(r.group - 2);
  const bool fallback = std::isnan(r.trueDifference);
  // The fallback list starts at group 2. A group below 2 would wrap index to a huge value and so
  // find no entry.
  const double truth = !fallback ? r.trueDifference : index < fallbackTruth_.size() ? fallbackTruth_[index] : kNaN;
  if (!std::isnan(truth)) {
    if (!c.truthKnown) {
      c.truth = truth;
      c.truthKnown = true;
      c.truthFromFallback = fallback;
    } else if (!sameTruth(c.truth, truth)) {
      // When a row's own truth disagrees with the fallback's, the message gives the row's first
      // and the fallback's second, whichever came first. Two fallback values never differ, as they
      // come from the same entry.
      const std::string earlier = c.truthFromFallback ? " y la de los textos, para las filas que no la dicen, "
                                  : fallback          ? " en las filas anteriores y la de los textos, para esta, "
                                                      : " y en las filas anteriores ";
      throw ResultsFileError("la diferencia real del grupo " + std::to_string(r.group) + " es " +
                             allDigits(fallback ? c.truth : truth, '.') + earlier +
                             allDigits(fallback ? truth : c.truth, '.') + ": no son réplicas del mismo diseño");
    }
  }
  auto start = c.seen.end();
  // Consecutive replicates are kept as one range, so a complete run needs a single entry. With 1-3
  // and 5-5 seen, replicate 4 extends the first to 1-4, and the next step joins both into 1-5.
  // next stays valid throughout, because inserting into a map does not move its other elements.
  if (next != c.seen.begin() && std::prev(next)->second + 1 == r.replicate) {
    start = std::prev(next);
    start->second = r.replicate;
  } else {
    start = c.seen.emplace(r.replicate, r.replicate).first;
  }
  if (next != c.seen.end() && next->first == r.replicate + 1) {
    start->second = next->second;
    c.seen.erase(next);
  }
  ++rows_;
  analysis_ = r.analysis;

  count(c.counts, r.status);
  // The replicate's F test, once: on its comparison 2.
  if (r.group == 2) {
    count(global_, r.status);
    // The global test has its own condition and denominator: a replicate can count here while its
    // comparison 2 does not, and the reverse.
    if (r.status != FitStatus::NotConverged && !std::isnan(r.pGlobal)) {
      ++global_.tested;
      if (r.pGlobal < level_) ++global_.rejections;
    }
  }
  // One denominator for every figure of the comparison: the fits with an
  // estimate, a standard error, df and a p-value.
  if (!counts(r)) return;
  ++c.counts.tested;
  if (r.p < level_) ++c.counts.rejections;
  c.estimate.add(r.estimate);
  // The sums of the estimates and of their squares are enough for the mean and the standard
  // deviation. Exact sums matter here because summary() subtracts two nearly equal totals when the
  // spread is small.
  c.estimate2.add(r.estimate * r.estimate);
  c.standardError.add(r.standardError);
  if (!std::isnan(truth)) {
    // Rows without a known truth are left out of the coverage but still count for the power, so
    // coverage has its own denominator.
    ++c.coverable;
    // Inside the 95 % t interval exactly when the two-sided p of the
    // distance from the truth is at least 0.05.
    if (studentTwoSidedP((r.estimate - truth) / r.standardError, r.df) >= 0.05) ++c.covered;
  }
}

std::vector<std::pair<long, long>> PowerSummaryAccumulator::missingReplicates() const {
  // A replicate counts as seen when any comparison has it.
  std::map<long, long> all;
  for (const auto& [group, c] : comparisons_)
    for (const auto& [first, last] : c.seen) {
      // A new entry starts at 0, so max also serves the first range with this start; ranges of
      // several comparisons with the same start keep the furthest end.
      auto& end = all[first];
      end = std::max(end, last);
    }
  std::vector<std::pair<long, long>> missing;
  long next = 1;
  for (const auto& [first, last] : all) {
    if (first > next) missing.emplace_back(next, first - 1);
    // max keeps next from going back when ranges overlap. With 1-3, 2-5 and 8-9, next goes 4, 6,
    // and the gap 6-7 is recorded. Replicates after the last one seen are not reported, as the
    // total is not known here.
    next = std::max(next, last + 1);
  }
  return missing;
}

PowerSummary PowerSummaryAccumulator::summary() const {
  PowerSummary summary;
  summary.level = level_;
  // Taken from the global tally, so this is the number of group 2 rows, one per replicate.
  summary.replicates = global_.replicates;
  summary.analysis = analysis_.value_or(AnalysisChoice{});
  for (const auto& [group, c] : comparisons_) {
    ComparisonSummary s = c.counts;
    setPower(s);
    s.trueDifference = c.truth;
    const long counted = s.tested;
    const double n = static_cast<double>(counted);
    const double sum = c.estimate.value();
    s.meanEstimate = counted ? sum / n : kNaN;
    s.bias = s.meanEstimate - s.trueDifference;
    // The sample variance from the sums: estimates 1, 2 and 3 give (14 - 36/3) / 2 = 1. Rounding
    // can leave a tiny negative difference when the estimates are almost equal, and max keeps it
    // out of the square root.
    s.sdEstimates = counted > 1 ? std::sqrt(std::max(0.0, (c.estimate2.value() - sum * sum / n) / (n - 1))) : kNaN;
    s.meanStandardError = counted ? c.standardError.value() / n : kNaN;
    s.coverage = c.coverable ? static_cast<double>(c.covered) / static_cast<double>(c.coverable) : kNaN;
    summary.comparisons.push_back(s);
  }
  if (comparisons_.size() > 1) {
    ComparisonSummary g = global_;
    setPower(g);
    // The joint test has no estimate, so only its counts and power figures are filled in.
    g.meanEstimate = g.bias = g.sdEstimates = g.meanStandardError = g.coverage = kNaN;
    summary.comparisons.push_back(g);
  }
  return summary;
}

PowerSummary summarizePower(std::span<const PowerResultRow> rows, double level,
                            std::span<const double> trueDifferences) {
  PowerSummaryAccumulator accumulator(level, std::vector<double>(trueDifferences.begin(), trueDifferences.end()));
  for (const PowerResultRow& r : rows) accumulator.add(r);
  return accumulator.summary();
}

std::string formatPowerSummary(const PowerSummary& summary, char decimal) {
  const auto& cs = summary.comparisons;
  std::string out = "Potencia del diseño: " + std::to_string(summary.replicates) + " réplicas, nivel " +
                    allDigits(summary.level, decimal) + "\n";
  const AnalysisModel model = summary.analysis.model;
  const Estimand& estimand = *analysisModel(model).estimand;
  out += "Análisis: " + analysisCaption(summary.analysis) +
         "; grados de libertad: " + dfRule(summary.analysis.rule).caption + "\n";
  if (summary.analysis.robust) out += std::string(kRobustErrorsNote) + "\n";
  if (summary.shiftModel && !estimand.seesShift)
    out +=
        "El modelo sin términos mixtos desplaza los grupos: la prueba de las pendientes no prueba su "
        "efecto del tratamiento (su diferencia de pendientes real es 0)\n";
  if (cs.empty()) return out + "(no hay comparaciones: un solo grupo o ninguna fila)\n";
  constexpr size_t kLabel = 34, kColumn = 16;
  // Width in characters, not bytes: the labels carry accents.
  auto chars = [](const std::string& s) {
    size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "réplicas" has 9 bytes
    // and 8 characters.
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  };
  auto pad = [&](std::string s, size_t width, bool right) {
    const size_t n = chars(s);
    // A text that fills its column is not cut but followed by a blank, so it stays apart from the
    // next one.
    if (n >= width) return s + " ";
    return right ? std::string(width - n, ' ') + s : s + std::string(width - n, ' ');
  };
  // A column is wide enough for two blanks before its heading, so that a
  // long heading ("F última visita") never runs into the one before it.
  std::vector<size_t> widths;
  for (const ComparisonSummary& c : cs) widths.push_back(std::max(kColumn, chars(comparisonLabel(model, c.group)) + 2));
  auto row = [&](const char* label, auto cell) {
    out += pad(label, kLabel, false);
    for (size_t i = 0; i < cs.size(); ++i) out += pad(cell(cs[i]), widths[i], true);
    out += "\n";
  };
  const char d = decimal;
  row("", [model](const ComparisonSummary& c) { return comparisonLabel(model, c.group); });
  row("réplicas", [](const ComparisonSummary& c) { return std::to_string(c.replicates); });
  row("ajustes en la frontera", [](const ComparisonSummary& c) { return std::to_string(c.boundary); });
  row("ajustes no identificables", [](const ComparisonSummary& c) { return std::to_string(c.notIdentifiable); });
  row("ajustes sin convergencia", [](const ComparisonSummary& c) { return std::to_string(c.notConverged); });
  // Probabilities are shown with four decimals. The estimates and their errors, whose scale
  // depends on the outcome, take six significant digits instead.
  row("potencia", [d](const ComparisonSummary& c) { return fixed(c.power, 4, d); });
  row("error estándar Monte Carlo", [d](const ComparisonSummary& c) { return fixed(c.monteCarloSe, 4, d); });
  row("IC 95 % de la potencia, inferior", [d](const ComparisonSummary& c) { return fixed(c.powerLow, 4, d); });
  row("IC 95 % de la potencia, superior", [d](const ComparisonSummary& c) { return fixed(c.powerHigh, 4, d); });
  row(estimand.truthLabel, [d](const ComparisonSummary& c) { return significant(c.trueDifference, d); });
  row("media de las estimaciones", [d](const ComparisonSummary& c) { return significant(c.meanEstimate, d); });
  row("sesgo", [d](const ComparisonSummary& c) { return significant(c.bias, d); });
  row("DE de las estimaciones", [d](const ComparisonSummary& c) { return significant(c.sdEstimates, d); });
  row("media de los errores estándar", [d](const ComparisonSummary& c) { return significant(c.meanStandardError, d); });
  row("cobertura del IC 95 %", [d](const ComparisonSummary& c) { return fixed(c.coverage, 4, d); });
  return out;
}

}  // namespace simensayo
