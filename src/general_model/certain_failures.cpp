// What the texts of a general-model run make certain before its first lines
// are whole: the walk (walk.h) up to the first patient with lines, and what
// that patient's lines read (formulas.h, dropout_rule.h), each field once.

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

}  // namespace simensayo
