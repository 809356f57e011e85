/*
 * Converts the record of typed texts into the readings a general-model run works from, then
 * derives what follows from them: line counts, true differences, and each line's model mean and
 * sd. A text that cannot be read does not stop the conversion; its Reading keeps the failure and
 * raises it when the value is taken, so a field the run does not use cannot fail it. The dropout
 * rule is built last, because its range check and its scales are computed from the other readings.
 * Callers test ok() where a failure must not be raised.
 */
#include "general_model/inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "common/run_error.h"
#include "common/window_state.h"
#include "effects/dispersion_matrix.h"
#include "general_model/csv_format.h"
#include "general_model/slopes.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {

namespace {

// Only blanks: the field is left empty.
bool blank(TextView text) {
  // An empty text is blank too, since the test holds for no characters at all.
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; });
}

// A failure of reading a dropout field whose description names it: an
// overflow says "txtAbanonosGenerales: el número no cabe ...".
template <class F>
auto namedDropoutReading(TextView control, F&& read) {
  // Failures are rethrown with the control in both the error and its description, and keep their
  // kind.
  try {
    return read();
  } catch (const RunError& e) {
    // A failure that already names a control came from a more specific reading and passes
    // unchanged.
    if (!e.control().empty()) throw;
    const TextView kind = describe(e.kind());
    TextView detail = e.description();
    // The kind's own text and the two characters after it are cut from the front, so that the
    // control's name leads the detail. The min covers a description that is the kind alone.
    if (detail.substr(0, kind.size()) == kind) detail.remove_prefix(std::min(detail.size(), kind.size() + 2));
    failInField(control, e.kind(), Text(control) + u": " + Text(detail));
  }
}

// Where the percentage of each line comes from: the visit's row, else the
// group's, else txtAbanonosGenerales.
struct RateSource {
  // The control names the source in messages and also serves as its key where cells share one
  // reading. The text is borrowed from the record, which must outlive the source.
  Text control;
  const Text* typed = nullptr;
};

// Visit v is row V(v - 1); row V0 has no rate of its own.
void rateSources(const ParametrosModelGeneral& p, RateSource (&sources)[DropoutRule::kGroups][DropoutRule::kVisits]) {
  // A filled visit row wins over the group's field for every group. With txtAbandonoGrupo(2) at 10
  // and txtAbandonoVisita(3) at 25, group 2 leaves at 10 % in visits 1 to 3 and at 25 % in visit
  // 4, which is row V3.
  for (int g = 1; g <= DropoutRule::kGroups; ++g) {
    const Text& groupText = p.sAbandonoGrupo[g - 1];
    const RateSource group = blank(groupText)
                                 ? RateSource{u"txtAbanonosGenerales", &p.sAbanonosGenerales}
                                 : RateSource{elementName(u"txtAbandonoGrupo", static_cast<size_t>(g)), &groupText};
    sources[g - 1][0] = group;
    for (int v = 2; v <= DropoutRule::kVisits; ++v) {
      const size_t row = static_cast<size_t>(v - 1);
      const Text& visitText = p.sAbandonoVisita[row];
      sources[g - 1][v - 1] = blank(visitText) ? group : RateSource{elementName(u"txtAbandonoVisita", row), &visitText};
    }
  }
}

// The first percentage a run of `in` uses that is out of 0..100, as its
// refusal; empty when none is (or the counts cannot be read: the run fails
// on them).
Text percentageOutOfRange(const GeneralModelInputs& in, const DropoutRule::Design& d,
                          const RateSource (&sources)[DropoutRule::kGroups][DropoutRule::kVisits], Text& control) {
  // Unreadable counts give an empty answer here, so that the run reports the count itself and not
  // a percentage it may never use.
  if (!in.groups.ok() || !in.visits.ok()) return {};
  // The clamps keep the loops inside the tables when a count is negative or larger than the rows
  // there are.
  const int groups = std::clamp<int>(in.groups.get(), 0, DropoutRule::kGroups);
  const int visits = std::clamp<int>(in.visits.get(), 0, DropoutRule::kVisits);
  for (int g = 0; g < groups; ++g)
    for (int v = 0; v < visits; ++v) {
      const Reading<double>& rate = d.rates[g][v];
      // The test sees the percentage already rounded: 100.4 passes as 100, while 100.6 has become
      // 101 and is refused. An unreadable rate is skipped and fails later with its own message.
      if (!rate.ok() || (rate.get() >= 0.0 && rate.get() <= 100.0)) continue;
      control = sources[g][v].control;
      return control + u" se lee como " + messageNumber(rate.get()) + u" %, y un porcentaje de abandono va de 0 a 100";
    }
  return {};
}

// The dropout's rates, mechanism and scales, the rest of the design read.
DropoutRule readDropoutRule(const ParametrosModelGeneral& p, const GeneralModelInputs& in) {
  // A percentage as mAbandona takes it: tolerant reading, narrowed to 32
  // bits, rounded half to even.
  auto rate = [](const Text& text, TextView control) {
    return Reading<double>::reading({Text(control)}, [&] {
      return namedDropoutReading(control,
                                 [&] { return roundHalfEven(static_cast<double>(narrow32(mValorNumeric(text)))); });
    });
  };
  DropoutRule::Design d;
  RateSource sources[DropoutRule::kGroups][DropoutRule::kVisits];
  rateSources(p, sources);
  d.monotone = ticked(p.bAbandonoDefinitivo);
  // Cells of one source share one reading.
  std::map<Text, Reading<double>, std::less<>> readings;
  // The first cell of a source reads it and the rest copy that reading. With all the group and
  // visit fields blank, the whole table comes from one reading of txtAbanonosGenerales.
  for (int g = 0; g < DropoutRule::kGroups; ++g)
    for (int v = 0; v < DropoutRule::kVisits; ++v) {
      const RateSource& source = sources[g][v];
      auto it = readings.find(source.control);
      if (it == readings.end()) it = readings.emplace(source.control, rate(*source.typed, source.control)).first;
      d.rates[g][v] = it->second;
    }
  Text rangeControl;
  // Both problems are worked out here as texts but raised only inside the outcome's reading, so
  // that they surface where the run calls checkOutcome.
  const Text range = percentageOutOfRange(in, d, sources, rangeControl);
  const Text problem = dropoutMechanismProblem(p);
  const bool byValue = p.nMecanismo == 2 || p.nMecanismo == 3;
  const Text mechanism = elementName(u"optMecanismo", static_cast<size_t>(p.nMecanismo));
  // The run checks these before its files: a percentage out of range, a
  // mechanism it cannot run, an effect that is no number.
  auto outcome = [&] {
    DropoutOutcome o;
    // The range comes first and applies to every mechanism, including the one that ignores the
    // value.
    if (!range.empty()) failInField(rangeControl, ErrorKind::InvalidArgument, range);
    // The default outcome has an effect of 0, which makes DropoutRule decide by the draw alone.
    if (!byValue) return o;
    if (!problem.empty()) failInField(mechanism, ErrorKind::InvalidArgument, problem);
    o.mechanism = static_cast<DropoutMechanism>(p.nMecanismo);
    constexpr char16_t kEffect[] = u"txtEfectoAbandono";
    const Text& effect = p.sEfectoAbandono;
    // At least one digit is demanded before the tolerant reading, so that a blank field or a lone
    // sign is refused and not taken as whatever number that reading makes of it.
    if (std::none_of(effect.begin(), effect.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      failInField(kEffect, ErrorKind::InvalidArgument,
                  u"txtEfectoAbandono no tiene un número: el abandono según el valor (MAR o MNAR) necesita su "
                  u"efecto β, el cambio del logit de abandonar por cada sd del valor");
    o.beta = readingField(kEffect, [&] { return namedDropoutReading(kEffect, [&] { return mValorNumeric(effect); }); });
    return o;
  };
  // The effect of the value is read only by a mechanism that uses it.
  d.outcome = byValue ? Reading<DropoutOutcome>::reading({FieldRead{u"txtEfectoAbandono"}}, outcome)
                      : Reading<DropoutOutcome>::of(outcome);
  // Scales are needed only to standardize values. Otherwise they stay at their defaults, and the
  // model's mean and sd are not computed.
  if (byValue) {
    for (int g = 1; g <= DropoutRule::kGroups; ++g)
      for (int v = 1; v <= DropoutRule::kVisits; ++v) {
        // A scale the design cannot give belongs to a line that fails on
        // the same fields before its dropout is decided.
        ValueScale& scale = d.scales[g - 1][v - 1];
        try {
          const double sd = in.modelSd(g, v);
          scale.mean = in.expectedMean(g, v);
          // An sd of 0, or one that is not finite, leaves inverseSd at 0, and ValueScale then
          // gives z = 0 for every value. With mean 10 and sd 2, a value of 14 gives z = 2.
          if (std::isfinite(sd) && sd > 0.0 && std::isfinite(scale.mean)) scale.inverseSd = 1.0 / sd;
        } catch (const RunError&) {
          scale = {};
        }
      }
  }
  return DropoutRule(d);
}

}  // namespace

// Collects remarks on dropout fields that the run accepts but may not treat as the user expects.
// Nothing is raised from here: a text that cannot be read is passed over.
std::vector<Text> dropoutWarnings(const ParametrosModelGeneral& p, const GeneralModelInputs& in) {
  std::vector<Text> out;
  RateSource sources[DropoutRule::kGroups][DropoutRule::kVisits];
  rateSources(p, sources);
  if (in.groups.ok() && in.visits.ok()) {
    const int groups = std::clamp<int>(in.groups.get(), 0, DropoutRule::kGroups);
    const int visits = std::clamp<int>(in.visits.get(), 0, DropoutRule::kVisits);
    std::set<Text, std::less<>> told;
    for (int g = 0; g < groups; ++g)
      for (int v = 0; v < visits; ++v) {
        const RateSource& source = sources[g][v];
        // One field can feed many cells, and it is remarked on once.
        if (!told.insert(source.control).second) continue;
        try {
          // The text is read again because the rule's reading keeps only the rounded percentage,
          // and the remark needs both numbers. Halves go to the even neighbour: 12.5 acts as 12
          // and 13.5 as 14.
          const double value = narrow32(mValorNumeric(*source.typed));
          const double rounded = roundHalfEven(value);
          if (value != rounded && rounded >= 0.0 && rounded <= 100.0)
            out.push_back(source.control + u"=" + *source.typed + u" actúa como " + messageNumber(rounded) +
                          u" %: el porcentaje de abandono se redondea al entero (al par en los medios)");
        } catch (const RunError&) {
          // The run fails on it with its own message.
        }
      }
  }
  double beta = 0;
  try {
    beta = mValorNumeric(p.sEfectoAbandono);
  } catch (const RunError&) {
    // Without a readable effect, the remarks already gathered are still returned.
    return out;
  }
  const Text effect = u"txtEfectoAbandono=" + p.sEfectoAbandono;
  // The effect adds to the log-odds, so 20 per sd multiplies the odds of leaving by about 485
  // million for one sd of the value. Exactly 20 draws no remark, and the sign does not matter.
  if ((p.nMecanismo == 2 || p.nMecanismo == 3) && std::fabs(beta) > 20)
    out.push_back(effect +
                  u": un efecto de más de ±20 por sd del valor hace del abandono casi un umbral (sale "
                  u"casi todo paciente de un lado de la media y casi ninguno del otro)");
  if (p.nMecanismo == 1 && beta != 0)
    out.push_back(effect +
                  u" no se usa: el abandono completamente al azar (optMecanismo(1)) no depende del "
                  u"valor; el efecto cuenta con optMecanismo(2) (MAR) u optMecanismo(3) (MNAR)");
  return out;
}

// Gives the problem as text, empty when there is none, and leaves raising it to the caller;
// readDropoutRule turns it into the run's failure.
Text dropoutMechanismProblem(const ParametrosModelGeneral& p) {
  if ((p.nMecanismo == 2 || p.nMecanismo == 3) && !ticked(p.bAbandonoDefinitivo))
    return u"el abandono según el último valor observado (MAR) o según el valor actual (MNAR) necesita "
           u"«Abandono definitivo» (chkAbandonoDefinitivo=1): en el abandono intermitente el paciente vuelve";
  return {};
}

// The order of the assignments matters: mu is read before replicateSd, which multiplies by it, and
// the dropout rule comes after everything else.
GeneralModelInputs readGeneralModelInputs(const ParametrosModelGeneral& p, const RegionalSettings& regional) {
  // The failures' messages carry the run's separators.
  MessageSeparators separators(regional);
  GeneralModelInputs in;
  in.window = p.ventana;
  in.format = p.formato;
  in.dataFile = p.sBaseDatos;
  in.dropoutText = p.sAbanonosGenerales;
  // chkVariacionPaciente counts only while chkModelMixte is ticked; without the latter the formula
  // is NoMixedTerms either way.
  in.formula = !ticked(p.bModelMixte)         ? Formula::NoMixedTerms
               : ticked(p.bVariacionPaciente) ? Formula::MixedWithPatients
                                              : Formula::MixedGeneric;
  in.independentPatients = ticked(p.bEfectosIndependientes);

  // Each reading's failure names its field.
  // Each reading records the fields it reads, and how (the notes are made
  // from them).
  constexpr NumberReading kLeading = NumberReading::LeadingNumber;
  // The field readers differ in what they keep: tolerant a double, single a value narrowed to 32
  // bits, and count a 16-bit whole number from the text's leading number.
  auto tolerant = [](const Text& text, TextView control) {
    return Reading<double>::reading({Text(control)}, [&] { return mValorNumeric(text); });
  };
  auto single = [](const Text& text, TextView control) {
    return Reading<float>::reading({Text(control)}, [&] { return narrow32(mValorNumeric(text)); });
  };
  auto count = [&](const Text& text, TextView control) {
    return Reading<int16_t>::reading({{Text(control), kLeading, Rounding::Whole16}},
                                     [&] { return round16(leadingNumber(text)); });
  };

  // Kept unrounded, because replicateCount below rounds it to 16 or 32 bits depending on the kind
  // of run.
  in.replicates = Reading<double>::of(u"txtNumReplicas", [&] { return leadingNumber(p.sNumReplicas); });
  // The slope's row varies with the record, so the control names are built from it and a failure
  // names the field that was actually read.
  const size_t slope = p.slopeRow();
  const Text sdSlope = elementName(u"txtSdv", slope);
  in.dispersionKind = p.nTipusMatriu;
  auto dispersion = [&] {
    return twoEffectDispersion(p.nTipusMatriu, {p.sCovEfectos, u"txtCov(2)"}, {p.sSdv[0], u"txtSdv(0)"},
                               {p.sSdv[slope], sdSlope});
  };
  // The sds enter the matrix in the covariance kind only.
  in.dispersion = p.nTipusMatriu == kCovarianceKind
                      ? Reading<Matrix>::reading({{u"txtCov(2)"}, {u"txtSdv(0)"}, {sdSlope}}, dispersion)
                      : Reading<Matrix>::reading({{u"txtCov(2)"}}, dispersion);
  in.cases = Reading<int32_t>::reading({{u"txtNumCasos", kLeading, Rounding::Whole32}}, [&] {
    const int32_t cases = readingField(u"txtNumCasos", [&] { return round32(leadingNumber(p.sNumCasos)); });
    // The sign is tested after rounding: -0.4 has become 0 and is accepted, as a plain 0 is.
    if (cases < 0)
      failInField(u"txtNumCasos", ErrorKind::SubscriptOutOfRange, u"el número de pacientes no puede ser negativo");
    return cases;
  });
  // The window's mean and Sdv of each effect move and scale it.
  in.effectMean[0] = single(p.sMedia[0], u"txtMedia(0)");
  in.effectSd[0] = single(p.sSdv[0], u"txtSdv(0)");
  in.effectMean[1] = single(p.sMedia[slope], elementName(u"txtMedia", slope));
  in.effectSd[1] = single(p.sSdv[slope], sdSlope);

  const FieldText timeV1{p.sVisita[1], u"txtVisita(1)"};
  // Row V1 alone supplies the slope. Its time also enters every treatment slope below, so a change
  // to txtVisita(1) moves them all.
  in.visitSlope = Reading<float>::reading({{u"txtEfectoMedioVisita(1)"}, {u"txtVisita(1)"}}, [&] {
    return slopePerVisitOneTime({p.sEfectoMedioVisita[1], u"txtEfectoMedioVisita(1)"}, timeV1);
  });
  in.groups = Reading<int16_t>::reading({{u"txtNumGrupos", kLeading, Rounding::Whole16}},
                                        [&] { return groupCount(p.sNumGrupos); });
  // Every row is read whatever the number of groups. The text of txtEffectSize is read twice, as a
  // slope for the mixed formulas and as a shift for NoMixedTerms, and the shift follows the
  // regional settings.
  for (int g = 1; g <= kTreatmentRows; ++g) {
    const size_t row = static_cast<size_t>(g - 1);
    const Text effect = elementName(u"txtEffectSize", row);
    in.treatmentSlopes[row] = Reading<float>::reading({{effect}, {u"txtVisita(1)"}}, [&] {
      return slopePerVisitOneTime({p.sEffectSize[row], effect}, timeV1);
    });
    // In the balanced case every group takes txtNumCasos, here as a 16-bit count, while the cases
    // reading above holds the same field in 32 bits.
    in.patients[row] = ticked(p.bNumPacBalanceado) ? count(p.sNumCasos, u"txtNumCasos")
                                                   : count(p.sNumPacGrupo[row], elementName(u"txtNumPacGrupo", row));
    in.shifts[row] = Reading<double>::reading({{effect, NumberReading::Regional}},
                                              [&] { return regionalReading(p.sEffectSize[row], regional); });
  }

  // A replicate count that cannot be read fails the run before it is rounded.
  in.replicateCount = Reading<int32_t>::reading(
      {{u"txtNumReplicas", kLeading, in.independentPatients ? Rounding::Whole32 : Rounding::Whole16}},
      [&]() -> int32_t {
        // Independent replicates can number more than 32767, which the 16-bit rounding cannot
        // hold.
        return in.independentPatients ? round32(in.replicates.get()) : round16(in.replicates.get());
      });
  in.mu = tolerant(p.sMu, u"Mu");
  in.errorMean = tolerant(p.sMediaError, u"txtMediaError");
  in.errorSd = tolerant(p.sSdvError, u"txtSdvError");
  // As a %CV of alfa, the sd comes from two fields: only the reading of each
  // names it.
  if (ticked(p.bModoCV))
    in.replicateSd = Reading<float>::reading({{u"txtCV"}, {u"Mu"}}, [&] {
      // The sd is a percentage of alfa: a txtCV of 20 with Mu at 50 gives 10. A failing Mu raises
      // its own failure through the reading made above.
      const double sd = readingField(u"txtCV", [&] { return mValorNumeric(p.sCV); }) * in.mu.get() / 100.0;
      // Written as a negation so that NaN, for which every comparison is false, is refused along
      // with numbers too large for a float.
      if (!(std::fabs(sd) < kLargestFloatRounding))
        fail(ErrorKind::Overflow, u"la desviación de alfa, txtCV × Mu / 100, no cabe en un real de 32 bits");
      return narrow32(sd);
    });
  else in.replicateSd = single(p.sSdvModel, u"txtSdvModel");
  in.visits = count(p.sNumVisitas, u"txtNumVisitas");
  // Visit v is row v - 1. All rows are read, and a bad text in one beyond the run's visits stays a
  // stored failure unless something takes its value.
  for (int v = 1; v <= kVisitRows; ++v) {
    const size_t row = static_cast<size_t>(v - 1);
    in.times[row] = tolerant(p.sVisita[row], elementName(u"txtVisita", row));
    in.correlations[row] = tolerant(p.sCorrelacion[row], elementName(u"txtCorrelacion", row));
  }
  // Must stay last: it uses the counts for the range check and, through modelSd and expectedMean,
  // the means, sds, slopes, times and correlations.
  in.dropout = readDropoutRule(p, in);
  return in;
}

// Names the first field whose number is readable but too large for the 32-bit arithmetic of the
// lines, or gives an empty text. Only fields the current formula takes are considered, in the
// order they are listed.
Text GeneralModelInputs::fieldBeyondSingle() const {
  // Unreadable fields are left out, since they fail with their own message; NaN counts as beyond.
  auto beyond = [](const Reading<double>& r) { return r.ok() && !(std::fabs(r.get()) < kLargestFloatRounding); };
  // As the formulas take them (formulas.h).
  std::vector<std::pair<const Reading<double>*, Text>> taken;
  if (formula != Formula::MixedGeneric) {
    taken.push_back({&errorMean, u"txtMediaError"});
    taken.push_back({&errorSd, u"txtSdvError"});
  }
  taken.push_back({&mu, u"Mu"});
  if (formula == Formula::NoMixedTerms) {
    // A count that cannot be read is taken as 0 rows, so no shift is examined.
    const int groupRows = groups.ok() ? std::clamp<int>(groups.get(), 0, kTreatmentRows) : 0;
    for (int g = 0; g < groupRows; ++g)
      taken.push_back({&shifts[g], elementName(u"txtEffectSize", static_cast<size_t>(g))});
  } else {
    const int visitRows = visits.ok() ? std::clamp<int>(visits.get(), 0, kVisitRows) : 0;
    for (int v = 0; v < visitRows; ++v) taken.push_back({&times[v], elementName(u"txtVisita", static_cast<size_t>(v))});
  }
  for (const auto& [reading, control] : taken)
    if (beyond(*reading)) return control;
  return {};
}

// Lists each field the run reads once, in the order of first use, with whether its value affects
// the result. A field may be read, and so be able to fail the run, without its value being used.
std::vector<FieldOfRun> GeneralModelInputs::fieldsRead(InputsUse use) const {
  std::vector<FieldOfRun> out;
  auto add = [&](const auto& reading, bool used = true) {
    for (const FieldRead& f : reading.fields()) {
      // The curve's sizes stand for the count of patients.
      if (use == InputsUse::Curve && f.control == u"txtNumCasos") continue;
      // One use is enough to mark a field as used. Under MixedWithPatients with chkCV ticked, Mu
      // is first added as used and then again as unused through replicateSd; it stays used, while
      // txtCV is listed as unused.
      auto same = std::find_if(out.begin(), out.end(), [&](const FieldOfRun& o) { return o.read == f; });
      if (same == out.end()) out.push_back({f, used});
      else same->valueUsed = same->valueUsed || used;
    }
  };
  const bool f1 = formula == Formula::MixedWithPatients, f3 = formula == Formula::NoMixedTerms;
  // Rows beyond the counts are not listed, and an unreadable count lists none, though the count's
  // own field still appears.
  const int groupRows = groups.ok() ? std::clamp<int>(groups.get(), 0, kTreatmentRows) : 0;
  const int visitRows = visits.ok() ? std::clamp<int>(visits.get(), 0, kVisitRows) : 0;
  add(replicateCount);
  for (int g = 0; g < groupRows; ++g) add(patients[g]);
  add(groups);
  add(visits);
  for (int g = 1; g <= groupRows; ++g)
    for (int v = 1; v <= visitRows; ++v) add(dropout.rate(g, v));
  add(dropout.outcome());
  add(mu);
  // The patients' effects are drawn under every formula; they enter
  // formula 1 only.
  add(dispersion, f1);
  add(cases, f1);
  for (int e = 0; e < 2; ++e) {
    add(effectMean[e], f1);
    add(effectSd[e], f1);
  }
  add(visitSlope);  // shown in txtFijaVisita whatever the formula
  // The generic draw's sd is read at each replicate.
  add(replicateSd, !f1);
  if (formula != Formula::MixedGeneric) {
    add(errorMean);
    add(errorSd);
  }
  for (int g = 0; g < groupRows; ++g) {
    if (f3) add(shifts[g]);
    else add(treatmentSlopes[g]);
  }
  // The times: the slopes' and, in a study, the fit's.
  for (int v = 0; v < visitRows; ++v) {
    // NoMixedTerms lines do not contain the time, so it is listed for that formula only when the
    // use goes beyond the lines.
    if (!f3 || use != InputsUse::Lines) add(times[v]);
    if (f3) add(correlations[v]);
  }
  return out;
}

// Stricter than the run itself: dropout cells and visit rows are checked to the end of the tables,
// so a bad text in a row past the last visit also gives false. Shifts are checked only for the
// groups in use.
bool GeneralModelInputs::lineFieldsRead() const {
  bool ok = dropout.read() && mu.ok();
  if (formula != Formula::MixedGeneric) ok = ok && errorMean.ok() && errorSd.ok();
  for (int v = 0; v < kVisitRows; ++v) ok = ok && (formula == Formula::NoMixedTerms ? correlations[v] : times[v]).ok();
  if (formula == Formula::NoMixedTerms && groups.ok())
    for (int g = 0; g < std::min<int>(groups.get(), kTreatmentRows); ++g) ok = ok && shifts[g].ok();
  return ok;
}

// The visit counts from 1 and is not checked. NaN is also what the row parser gives for an empty
// time.
double GeneralModelInputs::timeOrNaN(int visit) const {
  const Reading<double>& t = times[visit - 1];
  return t.ok() ? t.get() : std::numeric_limits<double>::quiet_NaN();
}

GeneralModelFormatContext GeneralModelInputs::formatContext(const RegionalSettings& regional) const {
  GeneralModelFormatContext c;
  c.decimal = toAnsiChar(regional.decimal);
  c.dropoutText = dropoutText;
  // An unreadable time stays an empty text, which the separated file writes as an empty field.
  for (int v = 0; v < kVisitRows; ++v)
    if (times[v].ok()) c.timeTexts[v] = csvNumber(times[v].get());
  return c;
}

// Returns -1 when a needed count cannot be read, so that unknown differs from a true 0. Three
// groups of 20 patients with 4 visits give 240 lines.
int64_t GeneralModelInputs::linesPerReplicate() const {
  if (!groups.ok() || !visits.ok()) return -1;
  int64_t patientsAll = 0;
  for (int g = 0; g < std::min<int>(groups.get(), kTreatmentRows); ++g) {
    if (!patients[g].ok()) return -1;
    // A negative group size adds nothing; otherwise it would cancel patients of the other groups.
    patientsAll += std::max<int16_t>(patients[g].get(), 0);
  }
  return patientsAll * std::clamp<int16_t>(visits.get(), 0, kVisitRows);
}

// Both ends are included and the range is cut at the replicate count. For replicates 11 to 30 of
// 15, last is 15 and 5 replicates remain; a range starting past the count gives 0. The product is
// 64-bit because large designs with many replicates exceed 32 bits.
int64_t GeneralModelInputs::expectedLines(int replicatesFrom, int replicatesTo) const {
  const int64_t perReplicate = linesPerReplicate();
  if (perReplicate < 0 || !replicateCount.ok()) return -1;
  const int64_t last = std::min<int64_t>(replicateCount.get(), replicatesTo);
  return std::max<int64_t>(0, last - replicatesFrom + 1) * perReplicate;
}

namespace {

// The group's row, as the run checks it before its slope.
void checkGroup(int group) {
  // Group numbers index arrays at group - 1, so anything below 1 must be stopped before the upper
  // limit is looked at.
  if (group < 1) failInField(u"txtNumGrupos", ErrorKind::SubscriptOutOfRange, u"el grupo debe ser de 1 en adelante");
  checkTreatmentRow(group);
}

}  // namespace

// The slope of the group less that of group 1, which is therefore 0 for group 1 itself.
double GeneralModelInputs::trueSlopeDifference(int group) const {
  // The reference is read before the group is checked, so a failing reference slope is reported
  // ahead of a group out of range.
  const double reference = treatmentSlopes[0].get();
  checkGroup(group);
  const double difference = static_cast<double>(treatmentSlopes[group - 1].get()) - reference;
  // NoMixedTerms lines have no slope, hence 0, but both slopes have been read by then and their
  // failures still show.
  return formula == Formula::NoMixedTerms ? 0.0 : difference;
}

// Group g lands at index g - 2; with fewer than two groups the result is empty.
std::vector<double> GeneralModelInputs::trueSlopeDifferences(int highestGroup) const {
  std::vector<double> truth;
  for (int g = 2; g <= highestGroup; ++g) truth.push_back(trueSlopeDifference(g));
  return truth;
}

// Under NoMixedTerms the difference is the same at every visit. Under the mixed formulas it grows
// with time: slopes 0.5 apart at time 4 give 2.
double GeneralModelInputs::trueMeanDifference(int group, int visit) const {
  if (formula == Formula::NoMixedTerms) {
    checkGroup(group);
    return shifts[group - 1].get() - shifts[0].get();
  }
  return trueSlopeDifference(group) * times[visit - 1].get();
}

// The variance follows the terms lineValue adds up for each formula, so a change to a formula
// there must be repeated here and in expectedMean, or dropout by value would standardize with the
// wrong scale.
double GeneralModelInputs::modelSd(int group, int visit) const {
  checkGroup(group);
  double variance = 0;
  switch (formula) {
    case Formula::MixedWithPatients: {
      const double sa = effectSd[0].get(), sb = effectSd[1].get();
      const double t = times[visit - 1].get();
      const double se = errorSd.get();
      // The generator's effects have variance 1 and the matrix's cell (1, 2)
      // as covariance; each is then scaled by its Sdv.
      const double c = dispersion.get()(1, 2);
      // The variance of a + t·b + e. With sa = 2, sb = 1, t = 3, c = 0.5 and se = 1 it is 4 + 6 +
      // 9 + 1 = 20, an sd of about 4.47.
      variance = sa * sa + 2.0 * t * sa * sb * c + t * t * sb * sb + se * se;
      break;
    }
    case Formula::MixedGeneric: {
      const double s = replicateSd.get();
      variance = s * s;
      break;
    }
    case Formula::NoMixedTerms: {
      const double s = replicateSd.get(), se = errorSd.get();
      // The middle term is the variance of the standard normal that lineValue multiplies by sqrt(1
      // - rho): a correlation of 0.75 contributes 0.25.
      variance = s * s + (1.0 - correlations[visit - 1].get()) + se * se;
      break;
    }
  }
  // A correlation above 1 can make the sum negative, and the floor at 0 keeps the square root from
  // giving NaN.
  return std::sqrt(std::max(variance, 0.0));
}

// The mean of lineValue's result with each draw replaced by its own mean.
double GeneralModelInputs::expectedMean(int group, int visit) const {
  checkGroup(group);
  switch (formula) {
    case Formula::MixedWithPatients:
      return mu.get() + effectMean[0].get() +
             (static_cast<double>(visitSlope.get()) + treatmentSlopes[group - 1].get() + effectMean[1].get()) *
                 times[visit - 1].get() +
             errorMean.get();
    case Formula::MixedGeneric:
      // No error mean here, as MixedGeneric lines draw no separate error.
      return mu.get() +
             (static_cast<double>(visitSlope.get()) + treatmentSlopes[group - 1].get()) * times[visit - 1].get();
    case Formula::NoMixedTerms:
      // The time plays no part, and the extra normal scaled by the correlation has mean 0.
      return mu.get() + shifts[group - 1].get() + errorMean.get();
  }
  return 0.0;
}

}  // namespace simensayo
