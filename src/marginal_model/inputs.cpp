/*
 * Reads the design of a trial by visits from a window's texts and derives from it what a run
 * needs: the correlation matrix, cumulative dropout shares, a dropout rule and the expected number
 * of lines. Reading wraps each field's conversion, so one field's failure does not stop the rest
 * from being read, and check raises the failures in a fixed order. The group and visit counts are
 * read first because the lists are measured against them. Dropout is kept as cumulative
 * probabilities per group and visit, and dropoutRule turns these into conditional rates per visit.
 */
#include "marginal_model/inputs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/run_error.h"
#include "general_model/csv_format.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"

namespace simensayo {
namespace {

constexpr NumberReading kRegional = NumberReading::RegionalStrict;

Text number(int n) { return fromUtf8(std::to_string(n)); }

[[noreturn]] void refuse(TextView control, TextView why) {
  failInField(control, ErrorKind::InvalidArgument, Text(control) + u": " + Text(why));
}

// The number a field's text is under the regional settings.
// A group separator is refused rather than skipped: "10.5" under a decimal
// comma is a decimal typed with the other separator far more often than a
// grouped 105, and these fields are means, SDs and shares.
double numberOf(TextView text, TextView control, const RegionalSettings& regional) {
  if (text.find(regional.group) != TextView::npos)
    refuse(control, u"«" + Text(text) + u"» no es un número: el separador decimal es " +
                        (regional.decimal == u',' ? u"la coma" : u"el punto") + u" y no se admite separador de miles");
  try {
    return regionalReading(text, regional);
  } catch (const RunError&) {
    // Whatever the kind of the reading's failure, it leaves here as InvalidArgument with the
    // control's name in front.
    refuse(control, u"«" + Text(text) + u"» no es un número");
  }
}

// A whole count from lowest to highest.
int countOf(TextView text, TextView control, const RegionalSettings& regional, int lowest, int highest) {
  const double v = numberOf(text, control, regional);
  // The checks are made on the double, so a fraction or a value beyond an int is refused before
  // the cast.
  if (v != std::floor(v) || v < lowest || v > highest)
    refuse(control, u"ha de ser un número entero de " + number(lowest) + u" a " + number(highest));
  return static_cast<int>(v);
}

// The numbers of a ';'-separated list (blanks around each allowed).
std::vector<double> listOf(TextView text, TextView control, const RegionalSettings& regional) {
  std::vector<double> out;
  size_t begin = 0;
  while (true) {
    // The list has one item more than it has separators: an empty text still gives one item and
    // "1;2;" gives three, the last of them empty and handed to numberOf like the others.
    const size_t end = text.find(u';', begin);
    const TextView item = text.substr(begin, end == TextView::npos ? TextView::npos : end - begin);
    out.push_back(numberOf(item, control, regional));
    if (end == TextView::npos) break;
    begin = end + 1;
  }
  return out;
}

// A percentage typed as such (fractions allowed) as a probability.
double shareOf(double percent, TextView control) {
  // The negated form also refuses NaN. Leaving out 100 keeps 1 minus the share above 0, as the
  // constant-hazard formula and the conditional rates expect.
  if (!(percent >= 0 && percent < 100)) refuse(control, u"ha de ser un porcentaje de 0 a menos de 100");
  return percent / 100;
}

template <class T, class F>
Reading<T> field(TextView control, F&& convert) {
  return Reading<T>::reading({{Text(control), kRegional}}, std::forward<F>(convert));
}

int selected(const WindowState& w, TextView group, int options) {
  // The result counts from 1, unlike a position in an array, and callers cast it straight to an
  // enumeration. With nothing selected the first option is taken.
  for (int i = 1; i <= options; ++i)
    if (w.state(elementName(group, static_cast<size_t>(i))) == 1) return i;
  return 1;
}

// The correlation matrix of the structure from the typed correlations.
std::vector<double> correlationMatrix(CorrelationStructure s, const std::vector<double>& typed, int v) {
  constexpr TextView kField = u"txtCorrelaciones";
  // For 4 visits, Toeplitz needs 3 correlations, one per lag; unstructured needs 6, one per pair
  // of visits; the other two structures need 1.
  const size_t expected = s == CorrelationStructure::Toeplitz       ? static_cast<size_t>(v - 1)
                          : s == CorrelationStructure::Unstructured ? static_cast<size_t>(v * (v - 1) / 2)
                                                                    : 1;
  if (typed.size() != expected)
    refuse(kField, u"la estructura elegida necesita " + number(static_cast<int>(expected)) +
                       (expected == 1 ? Text(u" correlación") : Text(u" correlaciones separadas por ';'")) + u", no " +
                       number(static_cast<int>(typed.size())));
  std::vector<double> r(static_cast<size_t>(v * v), 0.0);
  // Used by the unstructured case alone: the typed values fill the lower triangle row by row. For
  // 3 visits they are the pairs (1,0), (2,0), (2,1), counting visits from 0.
  size_t next = 0;
  for (int i = 0; i < v; ++i)
    for (int j = 0; j <= i; ++j) {
      double c = 1;
      const int lag = i - j;
      if (lag > 0) switch (s) {
          case CorrelationStructure::CompoundSymmetry:
            c = typed[0];
            break;
          case CorrelationStructure::Ar1:
            // The correlation decays with the number of visits between, not with their times: 0,5
            // typed gives 0.25 at lag 2.
            c = std::pow(typed[0], lag);
            break;
          case CorrelationStructure::Toeplitz:
            c = typed[static_cast<size_t>(lag - 1)];
            break;
          case CorrelationStructure::Unstructured:
            c = typed[next++];
            break;
        }
      if (lag > 0 && !(c > -1 && c < 1)) refuse(kField, u"una correlación ha de estar entre -1 y 1");
      // Only the lower triangle is walked; each value is mirrored so that the matrix is full and
      // symmetric.
      r[static_cast<size_t>(i * v + j)] = r[static_cast<size_t>(j * v + i)] = c;
    }
  // Each correlation may lie within range and the matrix still be impossible as a whole, so the
  // factorisation is tried here only for its verdict.
  if (choleskyFactor(r, v).empty()) refuse(kField, u"la matriz de correlaciones no es definida positiva");
  return r;
}

}  // namespace

// Builds the lower triangular l, row by row, with l times its transpose equal to a. Only the lower
// triangle of a is read, so a must be symmetric. For rows (1, 0.5) and (0.5, 1) the factor has
// rows (1, 0) and (0.5, 0.866). An empty result means that a is not positive definite.
std::vector<double> choleskyFactor(const std::vector<double>& a, int n) {
  std::vector<double> l(static_cast<size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = a[static_cast<size_t>(i * n + j)];
      for (int k = 0; k < j; ++k) s -= l[static_cast<size_t>(i * n + k)] * l[static_cast<size_t>(j * n + k)];
      if (i == j) {
        // The pivot must be clearly above 0, since its root divides the later entries of this
        // column; the negated test also stops NaN.
        if (!(s > 1e-12)) return {};
        l[static_cast<size_t>(i * n + i)] = std::sqrt(s);
      } else {
        l[static_cast<size_t>(i * n + j)] = s / l[static_cast<size_t>(j * n + j)];
      }
    }
  return l;
}

MarginalInputs readMarginalInputs(const WindowState& w, const RegionalSettings& regional) {
  MarginalInputs in;
  auto text = [&](TextView control) -> const Text& { return w.text(control); };
  in.groups = field<int>(u"txtNumGrupos",
                         [&] { return countOf(text(u"txtNumGrupos"), u"txtNumGrupos", regional, 2, kTreatmentRows); });
  in.visits = field<int>(u"txtNumVisitas",
                         [&] { return countOf(text(u"txtNumVisitas"), u"txtNumVisitas", regional, 2, kVisitRows); });
  // A count that cannot be read becomes 0 here, so the other fields can still be converted. Their
  // own complaints may then follow from that 0, but check asks for the counts first and raises the
  // true cause.
  const int groups = in.groups.ok() ? in.groups.get() : 0;
  const int visits = in.visits.ok() ? in.visits.get() : 0;
  // Every row is read, whatever the visit count. Failures in rows beyond it stay in their
  // readings, because check and fieldsRead stop at the count.
  for (int v = 0; v < kVisitRows; ++v) {
    const Text control = elementName(u"txtVisita", static_cast<size_t>(v));
    in.times[static_cast<size_t>(v)] = field<double>(control, [&] {
      const double t = numberOf(text(control), control, regional);
      // The comparison is skipped where the previous time has no value, so one bad time is not
      // reported again by its neighbour. Strictly increasing times also keep the linear dropout
      // pattern below from dividing by zero.
      if (v > 0 && in.times[static_cast<size_t>(v - 1)].ok() && !(t > in.times[static_cast<size_t>(v - 1)].get()))
        refuse(control, u"el tiempo de cada visita ha de ser mayor que el de la anterior");
      return t;
    });
  }
  for (int g = 1; g <= kTreatmentRows; ++g) {
    const Text control = elementName(u"txtMedias", static_cast<size_t>(g));
    in.means[static_cast<size_t>(g - 1)] = field<std::vector<double>>(control, [&] {
      std::vector<double> m = listOf(text(control), control, regional);
      if (m.size() != static_cast<size_t>(visits))
        refuse(control, u"ha de dar la media de cada visita (" + number(visits) + u"), separadas por ';'");
      return m;
    });
  }
  in.sds = field<std::vector<double>>(u"txtDesviaciones", [&] {
    std::vector<double> s = listOf(text(u"txtDesviaciones"), u"txtDesviaciones", regional);
    // One deviation stands for every visit, so it is spread before the length is checked: "5" with
    // 3 visits becomes 5, 5, 5.
    if (s.size() == 1) s.assign(static_cast<size_t>(visits), s[0]);
    if (s.size() != static_cast<size_t>(visits))
      refuse(u"txtDesviaciones",
             u"ha de dar una desviación típica, o la de cada visita (" + number(visits) + u"), separadas por ';'");
    for (double x : s)
      if (!(x > 0)) refuse(u"txtDesviaciones", u"una desviación típica ha de ser mayor que 0");
    return s;
  });
  in.structure = static_cast<CorrelationStructure>(selected(w, u"optCorrelacion", 4));
  in.correlation = field<std::vector<double>>(u"txtCorrelaciones", [&] {
    return correlationMatrix(in.structure, listOf(text(u"txtCorrelaciones"), u"txtCorrelaciones", regional), visits);
  });
  const bool balanced = w.state(u"chkNumPac") == 1;
  for (int g = 1; g <= kTreatmentRows; ++g) {
    // In a balanced design every group reads the same control, so its count is repeated per group;
    // fieldsRead removes the repeats.
    const Text control = balanced ? Text(u"txtNumCasos") : elementName(u"txtNumPacGrupo", static_cast<size_t>(g));
    in.patients[static_cast<size_t>(g - 1)] =
        field<int32_t>(control, [&] { return countOf(text(control), control, regional, 1, kLargestGroupSize); });
  }
  in.replicates = field<int32_t>(
      u"txtNumReplicas", [&] { return countOf(text(u"txtNumReplicas"), u"txtNumReplicas", regional, 1, 2147483647); });
  in.pattern = static_cast<DropoutPattern>(selected(w, u"optPatronAbandono", 3));
  for (int g = 1; g <= kTreatmentRows; ++g) {
    const bool cumulative = in.pattern == DropoutPattern::CumulativeByVisit;
    const Text control =
        elementName(cumulative ? u"txtAbandonoAcumulado" : u"txtAbandonoFinal", static_cast<size_t>(g));
    auto gone = [&, control]() -> std::vector<double> {
      // Entry v is the probability of having dropped out by visit v. The baseline stays at 0,
      // since nobody is gone there.
      std::vector<double> c(static_cast<size_t>(visits), 0.0);
      // Readable counts start at 2, so this is the case of an unread count; it avoids the last
      // index and the division by visits - 1 below.
      if (visits < 2) return c;
      if (cumulative) {
        const std::vector<double> typed = listOf(text(control), control, regional);
        if (typed.size() != static_cast<size_t>(visits - 1))
          refuse(control, u"ha de dar el % acumulado de abandonos en cada visita tras el basal (" + number(visits - 1) +
                              u"), separados por ';'");
        // Typed shares start at the visit after the baseline, hence the shift by one: "10;25"
        // gives 0, 0.10, 0.25. Equal neighbours are allowed and mean no dropout between those
        // visits.
        for (int v = 1; v < visits; ++v) {
          c[static_cast<size_t>(v)] = shareOf(typed[static_cast<size_t>(v - 1)], control);
          if (c[static_cast<size_t>(v)] < c[static_cast<size_t>(v - 1)])
            refuse(control, u"el % acumulado de abandonos no puede bajar de una visita a la siguiente");
        }
        return c;
      }
      const double last = shareOf(numberOf(text(control), control, regional), control);
      for (int v = 1; v < visits; ++v) {
        if (in.pattern == DropoutPattern::ConstantHazard) {
          // The same conditional risk at each visit, chosen so that it compounds to the final
          // share. For 19 % over 3 visits the risk is 1 - 0.81^(1/2) = 0.1, giving 0, 0.1, 0.19.
          const double hazard = 1 - std::pow(1 - last, 1.0 / (visits - 1));
          c[static_cast<size_t>(v)] = 1 - std::pow(1 - hazard, v);
        } else {
          // The share grows in proportion to the time since the baseline: times 0, 1, 3 and a
          // final 30 % give 0, 0.1, 0.3. Reading the times here means that a bad time makes this
          // reading fail as well.
          const double t0 = in.times[0].get(), tv = in.times[static_cast<size_t>(v)].get();
          const double tl = in.times[static_cast<size_t>(visits - 1)].get();
          c[static_cast<size_t>(v)] = last * (tv - t0) / (tl - t0);
        }
      }
      // Sets the final share to the typed one exactly, without the rounding left by the powers
      // above.
      c[static_cast<size_t>(visits - 1)] = last;
      return c;
    };
    in.gone[static_cast<size_t>(g - 1)] = Reading<std::vector<double>>::reading({{control, kRegional}}, gone);
  }
  in.reference = static_cast<DropoutReference>(selected(w, u"optReferenciaAbandono", 2));
  // Stays in force where the window has none of the mechanism options or none is selected.
  DropoutMechanism mechanism = DropoutMechanism::CompletelyAtRandom;
  for (const DropoutMechanismName& m : kDropoutMechanisms)
    if (w.has(m.option) && w.state(m.option) == 1) mechanism = m.mechanism;
  // The effect of the value is read only by a mechanism that uses it.
  if (mechanism == DropoutMechanism::CompletelyAtRandom) {
    in.outcome = Reading<DropoutOutcome>::of([] { return DropoutOutcome{}; });
  } else {
    constexpr TextView kEffect = u"txtEfectoAbandono";
    in.outcome = field<DropoutOutcome>(kEffect, [&, mechanism] {
      const Text& effect = text(kEffect);
      // Looks for a digit first, so that an empty field gets a message saying why the effect is
      // needed rather than the general one.
      if (std::none_of(effect.begin(), effect.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        refuse(kEffect,
               u"no tiene un número: el abandono según el valor (MAR o MNAR) necesita su efecto β, el cambio del "
               u"logit de abandonar por cada desviación típica del valor");
      return DropoutOutcome{mechanism, numberOf(effect, kEffect, regional)};
    });
  }
  in.format = selectedDataFormat(w);
  in.dataFile = text(u"txtBaseDatos");
  // The header gives each group's % without the last visit: under the
  // cumulative pattern, the last of its typed shares.
  for (int g = 1; g <= groups; ++g) {
    if (g > 1) in.dropoutText += u"; ";
    if (in.pattern != DropoutPattern::CumulativeByVisit) {
      in.dropoutText += text(elementName(u"txtAbandonoFinal", static_cast<size_t>(g)));
      continue;
    }
    // Keeps what follows the last ';', as typed: "5;10;20" adds "20" to the header.
    const Text& typed = text(elementName(u"txtAbandonoAcumulado", static_cast<size_t>(g)));
    const size_t cut = typed.find_last_of(u';');
    Text last = cut == Text::npos ? typed : typed.substr(cut + 1);
    while (!last.empty() && last.front() == u' ') last.erase(0, 1);
    while (!last.empty() && last.back() == u' ') last.pop_back();
    in.dropoutText += last;
  }
  return in;
}

// Each get raises its field's failure, so the order of these lines decides which one the user sees
// first. The counts lead because they bound the loops; rows beyond them are not asked for.
void MarginalInputs::check() const {
  const int g = groups.get();
  const int v = visits.get();
  for (int i = 0; i < v; ++i) (void)times[static_cast<size_t>(i)].get();
  for (int i = 0; i < g; ++i) (void)means[static_cast<size_t>(i)].get();
  (void)sds.get();
  (void)correlation.get();
  for (int i = 0; i < g; ++i) (void)patients[static_cast<size_t>(i)].get();
  (void)replicates.get();
  for (int i = 0; i < g; ++i) (void)gone[static_cast<size_t>(i)].get();
  (void)outcome.get();
}

void MarginalInputs::checkEveryReplicateFits(bool patientsOfTexts) const {
  // Fails only where each group's count is readable and equal to 1. An unread count returns
  // quietly here, leaving its failure to be raised by whoever asks for that reading.
  if (!patientsOfTexts || !groups.ok()) return;
  for (int g = 0; g < groups.get(); ++g)
    if (!patients[static_cast<size_t>(g)].ok() || patients[static_cast<size_t>(g)].get() != 1) return;
  fail(ErrorKind::InvalidArgument,
       u"cada grupo tiene un solo paciente: el ajuste no puede separar la variación entre pacientes de la de "
       u"cada paciente");
}

std::vector<FieldOfRun> MarginalInputs::fieldsRead(InputsUse use) const {
  std::vector<FieldOfRun> out;
  auto add = [&](const auto& reading) {
    for (const FieldRead& f : reading.fields()) {
      // The curve's sizes stand for the counts of patients.
      if (use == InputsUse::Curve && (f.control == u"txtNumCasos" || f.control.starts_with(u"txtNumPacGrupo")))
        continue;
      // Compares whole field readings, so the control shared by balanced groups is listed once, at
      // its first place.
      if (std::none_of(out.begin(), out.end(), [&](const FieldOfRun& o) { return o.read == f; })) out.push_back({f});
    }
  };
  // With an unread count the field of the count is still listed, but none of the rows that depend
  // on it.
  const int g = groups.ok() ? groups.get() : 0;
  const int v = visits.ok() ? visits.get() : 0;
  add(groups);
  add(visits);
  for (int i = 0; i < v; ++i) add(times[static_cast<size_t>(i)]);
  for (int i = 0; i < g; ++i) add(means[static_cast<size_t>(i)]);
  add(sds);
  add(correlation);
  for (int i = 0; i < g; ++i) add(patients[static_cast<size_t>(i)]);
  add(replicates);
  for (int i = 0; i < g; ++i) add(gone[static_cast<size_t>(i)]);
  add(outcome);
  return out;
}

// A mechanism with an effect of 0 counts as independent of the value, since the value then changes
// nothing.
bool MarginalInputs::valueDependent() const {
  const DropoutOutcome o = outcome.get();
  return o.mechanism != DropoutMechanism::CompletelyAtRandom && o.beta != 0.0;
}

DropoutRule MarginalInputs::dropoutRule() const {
  DropoutRule::Design d;
  d.monotone = true;
  d.outcome = outcome;
  const int v = visits.get();
  const std::vector<double>& sd = sds.get();
  for (int g = 0; g < groups.get(); ++g) {
    const std::vector<double>& c = gone[static_cast<size_t>(g)].get();
    // The means that values are measured against: the first group's for every group, or each
    // group's own.
    const std::vector<double>& reference =
        means[this->reference == DropoutReference::FirstGroup ? 0 : static_cast<size_t>(g)].get();
    for (int k = 0; k < v; ++k) {
      const double before = k == 0 ? 0.0 : c[static_cast<size_t>(k - 1)];
      // The chance of leaving at visit k among those still present: cumulative shares 0.10 and
      // 0.25 give (0.25 - 0.10) / 0.90, about 0.167, stored as 16.7 %. The baseline has no rate,
      // and the test on before avoids dividing by zero once everyone is gone.
      const double hazard = k == 0 || before >= 1 ? 0.0 : (c[static_cast<size_t>(k)] - before) / (1 - before);
      d.rates[g][k] = Reading<double>::of([hazard] { return 100 * hazard; });
      // The mean and the reciprocal of the deviation for this visit; sds refuses deviations that
      // are not above 0, so the division is defined.
      d.scales[g][k] = {reference[static_cast<size_t>(k)], 1 / sd[static_cast<size_t>(k)]};
    }
  }
  return DropoutRule(d);
}

// Summed in 64 bits, since the product with replicates can pass the range of an int. Two groups of
// 50 with 3 visits give 300 lines, dropouts included.
int64_t MarginalInputs::linesPerReplicate() const {
  int64_t perReplicate = 0;
  for (int i = 0; i < groups.get(); ++i) perReplicate += patients[static_cast<size_t>(i)].get();
  return perReplicate * visits.get();
}

int64_t MarginalInputs::expectedLines() const { return linesPerReplicate() * replicates.get(); }

int64_t MarginalInputs::expectedLines(int first, int last) const {
  // The range is clipped to the replicates that exist: with 10 in all, 8 to 12 counts three, and a
  // range starting beyond the end counts none.
  const int64_t end = std::min<int64_t>(last, replicates.get());
  return end < first ? 0 : linesPerReplicate() * (end - first + 1);
}

GeneralModelFormatContext MarginalInputs::formatContext(const RegionalSettings& regional) const {
  GeneralModelFormatContext c;
  c.decimal = toAnsiChar(regional.decimal);
  c.dropoutText = dropoutText;
  // Times that could not be read keep their default text, so building the context does not raise
  // their failures.
  for (int v = 0; v < kVisitRows; ++v)
    if (times[static_cast<size_t>(v)].ok())
      c.timeTexts[static_cast<size_t>(v)] = csvNumber(times[static_cast<size_t>(v)].get());
  return c;
}

}  // namespace simensayo
