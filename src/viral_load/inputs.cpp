/*
 * Converts the typed texts of a viral-load design into stored readings and answers questions about
 * them, without drawing or writing anything. Each reading holds a value or its failure, so a bad
 * field raises only when get() is called on it. Some readings are built from earlier ones:
 * effectCount must come before dispersion, and replicates before replicateCount. The member
 * functions use ok() to look without raising, and get() where a failure is to be raised or
 * collected.
 */
#include "viral_load/inputs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/run_error.h"
#include "common/window_state.h"
#include "effects/dispersion_matrix.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"
#include "viral_load/text_format.h"

namespace simensayo {

ViralLoadInputs readViralLoadInputs(const ParametrosCargaViral& p, const RegionalSettings& regional) {
  // The failures' messages carry the run's separators.
  MessageSeparators separators(regional);
  ViralLoadInputs in;
  in.format = p.formato;
  in.dataFile = p.sBaseDatos;
  in.independentPatients = p.bEfectosIndependientes == 1;
  in.dispersionKind = p.nTipusMatriu;

  // The rounding has its own catch so that its overflow message can give the 16-bit limits. A text
  // of 40000 fails here, although the 32-bit reading of the same field into cases accepts it.
  in.caseCount = Reading<int16_t>::of([&] {
    const double n = readingField(u"txtNumCasos", [&] { return leadingNumber(p.sNumCasos); });
    try {
      return round16(n);
    } catch (const RunError&) {
      failInField(u"txtNumCasos", ErrorKind::Overflow,
                  u"el número de pacientes no cabe en un entero de 16 bits (de " + messageWhole(-32768) + u" a " +
                      messageWhole(32767) + u")");
    }
  });
  in.effectCount = Reading<int32_t>::of(u"txtNumVariables", [&] { return round32(leadingNumber(p.sNumVariables)); });
  // Taking effectCount inside the lambda makes an unreadable count the dispersion's failure too,
  // instead of ending the reading of the design.
  in.dispersion = Reading<Matrix>::of([&] {
    return threeEffectDispersion(in.effectCount.get(), p.nTipusMatriu,
                                 {{p.sCov2, u"txtCov(2)"},
                                  {p.sCov3, u"txtCov(3)"},
                                  {p.sCov5, u"txtCov(5)"},
                                  {p.sSdv[1], u"txtSdv(1)"},
                                  {p.sSdv[2], u"txtSdv(2)"},
                                  {p.sSdv[3], u"txtSdv(3)"},
                                  u"txtNumVariables"});
  });
  // This count sizes the effects matrix, so a negative one is refused here; caseCount lets -5
  // through, and the functions below treat that as no cases.
  in.cases = Reading<int32_t>::of([&] {
    const int32_t n = readingField(u"txtNumCasos", [&] { return round32(leadingNumber(p.sNumCasos)); });
    if (n < 0)
      failInField(u"txtNumCasos", ErrorKind::SubscriptOutOfRange, u"el número de pacientes no puede ser negativo");
    return n;
  });

  in.replicates = Reading<double>::of(u"txtNumReplicas", [&] { return leadingNumber(p.sNumReplicas); });
  // A replicate count that cannot be read fails the run before it is rounded.
  in.replicateCount = Reading<int32_t>::of(u"txtNumReplicas", [&]() -> int32_t {
    // With new effects for every replicate 40000 is a valid count; with shared effects it is
    // beyond 16 bits and becomes this reading's failure.
    return in.independentPatients ? round32(in.replicates.get()) : round16(in.replicates.get());
  });

  // Each reading's failure names its field.
  auto tolerant = [](const Text& text, TextView control) {
    return Reading<double>::of(control, [&] { return mValorNumeric(text); });
  };
  in.fixedIntercept = tolerant(p.sFijaIntercept, u"txtFijaIntercept");
  in.fixedTreatment = tolerant(p.sFijaTratamiento, u"txtFijaTratamiento");
  in.fixedVisit = tolerant(p.sFijaVisita, u"txtFijaVisita");
  // Starts at 1 because element 0 of both text arrays belongs to the error, which is read
  // separately below.
  for (size_t v = 1; v <= 3; ++v) {
    in.effectMean[v] =
        Reading<float>::of(elementName(u"txtMedia", v), [&] { return regionalReadingSingle(p.sMedia[v], regional); });
    in.effectSd[v] =
        Reading<float>::of(elementName(u"txtSdv", v), [&] { return regionalReadingSingle(p.sSdv[v], regional); });
  }
  // The first group reads the error's fields by regional reading, the
  // second by tolerant reading; they differ under a decimal point setting.
  in.errorMean[0] = Reading<double>::of(u"txtMedia(0)", [&] { return regionalReading(p.sMedia[0], regional); });
  in.errorSd[0] = Reading<double>::of(u"txtSdv(0)", [&] { return regionalReading(p.sSdv[0], regional); });
  in.errorMean[1] = tolerant(p.sMedia[0], u"txtMedia(0)");
  in.errorSd[1] = tolerant(p.sSdv[0], u"txtSdv(0)");
  return in;
}

Text ViralLoadInputs::fieldBeyondSingle() const {
  // The negated comparison also catches NaN, for which a plain >= would be false. A failed reading
  // is passed over first, so get() does not raise here.
  auto beyond = [](const Reading<double>& r) { return r.ok() && !(std::fabs(r.get()) < kLargestFloatRounding); };
  // In the order a case's lines take them: the treatment's part from the
  // second group on.
  const std::pair<const Reading<double>*, const char16_t*> taken[] = {
      {&fixedIntercept, u"txtFijaIntercept"},  {&errorMean[0], u"txtMedia(0)"}, {&errorSd[0], u"txtSdv(0)"},
      {&errorMean[1], u"txtMedia(0)"},         {&errorSd[1], u"txtSdv(0)"},     {&fixedVisit, u"txtFijaVisita"},
      {&fixedTreatment, u"txtFijaTratamiento"}};
  // The first match wins, so the table's order decides which field is named when several are too
  // large. The random effects' means and deviations are absent because they are already held as
  // 32-bit floats.
  for (const auto& [reading, control] : taken)
    if (beyond(*reading)) return control;
  return {};
}

bool ViralLoadInputs::lineFieldsRead() const {
  bool ok = fixedIntercept.ok() && fixedTreatment.ok() && fixedVisit.ok();
  for (int v = 1; v <= 3; ++v) ok = ok && effectMean[v].ok() && effectSd[v].ok();
  // Both groups' error readings count, since a text may be readable in one way and not in the
  // other.
  for (int k = 0; k < 2; ++k) ok = ok && errorMean[k].ok() && errorSd[k].ok();
  return ok;
}

CertainFailures ViralLoadInputs::failuresBeforeFirstLines(int first, int last) const {
  CertainFailures certain;
  int32_t count = 0;
  if (!certain.check([&] { count = replicateCount.get(); })) return certain;
  // When no replicate of the range or no case exists, no line reads the fields, so their failures
  // must not be reported: a count of 5 with first = 6 stops here.
  if (std::min<int64_t>(count, last) < first || !caseCount.ok() || caseCount.get() < 1) return certain;
  // Case 1, of group 1 unless it is the only case; each field names its
  // control, so that no failure of the draws can be taken for one of them.
  const int k = caseCount.get() / 2 >= 1 ? 1 : 2;
  // A single case gives 1 / 2 = 0, so k is 2 and the error is taken from index 1; from two cases
  // on it is index 0. The results of these checks are ignored so that the later fields are still
  // tried after a failure.
  for (const Reading<double>* r : {&fixedIntercept, &fixedTreatment, &fixedVisit, &errorMean[k - 1], &errorSd[k - 1]})
    certain.check([&] { (void)r->get(); });
  for (int v = 1; v <= 3; ++v) {
    certain.check([&] { (void)effectMean[v].get(); });
    certain.check([&] { (void)effectSd[v].get(); });
  }
  return certain;
}

int64_t ViralLoadInputs::expectedLines(int replicatesFrom, int replicatesTo) const {
  if (!caseCount.ok() || !replicateCount.ok()) return -1;
  const int64_t last = std::min<int64_t>(replicateCount.get(), replicatesTo);
  // For 100 replicates of 50 cases, the range 21 to 40 gives 20 * 50 * 10 = 10000 lines. A range
  // beyond the count, or a negative case count, gives 0 rather than a negative product.
  return std::max<int64_t>(0, last - replicatesFrom + 1) * std::max<int16_t>(caseCount.get(), 0) * kViralLoadVisits;
}

// Raises the stored failure of a field it needs. For group 1 the factor group - 1 is 0, which
// drops the fixed treatment but keeps the second effect's mean. With intercept 5, treatment -1,
// slope -0.1 and the other means 0, group 2 at time 6 gives 5 - 1 - 0.6 = 3.4.
double ViralLoadInputs::expectedMean(int group, double time) const {
  const double intercept = fixedIntercept.get() + effectMean[1].get();
  const double treatment = (group - 1) * fixedTreatment.get() + effectMean[2].get();
  const double visit = fixedVisit.get() + effectMean[3].get();
  return intercept + treatment + visit * time + errorMean[group == 1 ? 0 : 1].get();
}

}  // namespace simensayo
