#pragma once
// The replicates of a power curve, with common random numbers: patient i of
// group g in replicate r draws the same random effects, errors and dropout
// draws at every size of the curve, so that a larger size only adds
// patients to the same trials, and the curve's points differ by what the
// size changes, not by the luck of the draws.
//
// The streams, from the run's seed only (and used by nothing else):
//   key(r)       = mix(mix(seed ^ kCurveSalt) ^ r K1)
//   key(r, g)    = mix(key(r) ^ g K2)
//   key(r, g, i) = mix(key(r, g) ^ i K3)
// where mix is splitmix64's finaliser. Group g of replicate r takes its
// patients' correlated random effects from one generator seeded with
// stream 3 of key(r, g), patient i as its i-th case (the generator draws
// case after case, so a group of n patients holds the first n cases of a
// larger one); patient i takes its values' normal draws and its dropout
// draws from a uniform source started at stream 1 of key(r, g, i), whose
// reseeds read a sequence clock started at stream 2 of it. Stream s of a
// key is mix(key + s * the golden gamma).

#include <cstdint>
#include <span>

#include "analysis/replicate_data.h"
#include "general_model/inputs.h"
#include "general_model/patient_effects.h"
#include "marginal_model/inputs.h"
#include "stream/line_observer.h"

namespace simensayo {

class CurveStreams {
 public:
  explicit CurveStreams(uint64_t seed);

  uint64_t effects(int replicate, int group) const;
  uint64_t patientSource(int replicate, int group, int patient) const;
  uint64_t patientClock(int replicate, int group, int patient) const;

 private:
  uint64_t key(int replicate, int group) const;
  uint64_t base_;
};

// The patients of one replicate with groupSizes[g - 1] patients in group g,
// each with its observed visits, made by the model's formula and dropout
// rule (general_model/lines.h) from the curve's streams. `in` has
// independent patients; effects was made from it, for this thread alone.
// observer (may be null) is shown every line, the missing ones included.
// Throws the run's failure of a line (a value beyond the range).
ReplicateData simulateCurveReplicate(const GeneralModelInputs& in, const CurveStreams& streams, int replicate,
                                     std::span<const int> groupSizes, PatientEffectsSource& effects,
                                     LineObserver* observer = nullptr);

// The same for the trial by visits: patient i of group g draws its values
// and its dropout from the source of stream 1 of key(r, g, i), as its run
// draws them (marginal_model/lines.h).
ReplicateData simulateMarginalCurveReplicate(const MarginalInputs& in, const CurveStreams& streams, int replicate,
                                             std::span<const int> groupSizes, LineObserver* observer = nullptr);

}  // namespace simensayo
