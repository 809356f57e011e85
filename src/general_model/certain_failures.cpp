// What the texts of a general-model run make certain before its first lines
// are whole: the walk (walk.h) up to the first patient with lines, and what
// that patient's lines read (formulas.h, dropout_rule.h), each field once;
// and what they make certain of every replicate a study fits.

#include <algorithm>

#include "general_model/formulas.h"
#include "general_model/inputs.h"
#include "general_model/walk.h"

namespace simensayo {

CertainFailures GeneralModelInputs::failuresBeforeFirstLines(int first, int last) const {
  CertainFailures certain;
  // The replicate loop's start.
  int32_t count = 0;
  if (!certain.check([&] { count = replicateCount.get(); })) return certain;
  if (std::min<int64_t>(count, last) < first) return certain;
  // The first replicate: its generic sd, then each group's patients, up to
  // the first patient with lines (every patient has the same visits).
  if (!certain.check([&] { (void)replicateSd.get(); })) return certain;
  const int16_t groupCount = groups.get();  // read before the file
  for (int g = 1; g <= groupCount; ++g) {
    int16_t n = 0;
    if (!certain.check([&] { n = patients[g - 1].get(); })) return certain;
    if (n < 1) continue;
    int16_t v = 0;
    if (!certain.check([&] { v = visits.get(); })) return certain;
    if (v < 1) continue;
    // Every field the patient's lines read; each names its control, so that
    // no failure of the draws can be taken for one of them.
    for (int visit = 1; visit <= std::min<int>(v, kVisitRows); ++visit) {
      if (formula != Formula::MixedGeneric) {
        certain.check([&] { (void)errorMean.get(); });
        certain.check([&] { (void)errorSd.get(); });
      }
      certain.check([&] { (void)mu.get(); });
      if (formula == Formula::NoMixedTerms) {
        certain.check([&] { (void)shifts[g - 1].get(); });
        certain.check([&] { (void)correlationOfVisit(*this, visit); });
      } else {
        certain.check([&] { (void)times[visit - 1].get(); });
      }
      certain.check([&] { dropout.checkRate(g, visit); });
    }
    if (v > kVisitRows) certain.check([] { failTooManyVisits(); });
    return certain;
  }
  return certain;
}

namespace {

Text visitName(int visit) { return u"V" + counterText(visit - 1); }

}  // namespace

void GeneralModelInputs::checkEveryReplicateFits(bool slopes, bool patientsOfTexts) const {
  if (!groups.ok() || !visits.ok()) return;
  const int groupCount = groups.get(), visitCount = visits.get();
  if (groupCount < 1 || groupCount > kTreatmentRows) return;
  if (visitCount < 1)
    failInField(u"txtNumVisitas", ErrorKind::InvalidArgument,
                u"no hay visitas (txtNumVisitas se lee como " + fromUtf8(std::to_string(visitCount)) +
                    u"): el estudio no tiene datos que ajustar");
  if (visitCount > kVisitRows) return;
  if (slopes && visitCount == 1)
    failInField(u"txtNumVisitas", ErrorKind::InvalidArgument,
                u"hay una sola visita (V0, txtNumVisitas): el estudio no puede estimar las pendientes");
  if (patientsOfTexts) {
    bool allOne = true;
    for (int g = 1; g <= groupCount && allOne; ++g) allOne = patients[g - 1].ok() && patients[g - 1].get() == 1;
    if (allOne)
      fail(ErrorKind::InvalidArgument,
           u"cada grupo tiene un solo paciente: el ajuste no puede separar la variación entre pacientes de la de "
           u"cada paciente");
  }
  // The visits at which a patient of each group can be observed: a
  // dropout below 100 %, and V0 in monotone mode, where leaving is for the
  // visits after it.
  bool seen[kTreatmentRows][kVisitRows] = {};
  for (int g = 1; g <= groupCount; ++g) {
    bool gone = false;
    for (int v = 1; v <= visitCount; ++v) {
      const Reading<double>& rate = dropout.rate(g, v);
      if (!rate.ok()) return;
      const bool all = rate.get() >= 100.0;
      if (dropout.monotone()) {
        gone = v > 1 && (gone || all);
        seen[g - 1][v - 1] = !gone;
      } else {
        seen[g - 1][v - 1] = !all;
      }
    }
  }
  const Text why = u" (un 100 % de abandonos)";
  for (int g = 1; g <= groupCount; ++g) {
    const int count = static_cast<int>(std::count(seen[g - 1], seen[g - 1] + visitCount, true));
    if (count == 0)
      fail(ErrorKind::InvalidArgument,
           u"el grupo " + counterText(g) + u" no tendrá ningún dato: todos sus pacientes faltan en cada visita" + why);
    if (slopes && count == 1) {
      const int v = static_cast<int>(std::find(seen[g - 1], seen[g - 1] + visitCount, true) - seen[g - 1]) + 1;
      fail(ErrorKind::InvalidArgument, u"el grupo " + counterText(g) + u" solo tendrá datos en " + visitName(v) + why +
                                           u": el estudio no puede estimar su pendiente");
    }
  }
  if (slopes) return;
  for (int v = 1; v <= visitCount; ++v) {
    bool any = false;
    for (int g = 1; g <= groupCount; ++g) any = any || seen[g - 1][v - 1];
    if (!any) continue;
    for (int g = 1; g <= groupCount; ++g)
      if (!seen[g - 1][v - 1])
        fail(ErrorKind::InvalidArgument, u"el grupo " + counterText(g) + u" no tendrá datos en " + visitName(v) + why +
                                             u", donde los otros grupos los tienen: el MMRM no puede estimar su media "
                                             u"en esa visita");
  }
}

}  // namespace simensayo
