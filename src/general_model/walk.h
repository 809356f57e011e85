#pragma once
// The one walk of a general-model run over replicates, groups and patients,
// raising a count's failure where the walk first needs it, and handing each
// patient, with its counters, effects and visits, to the line writer.

#include <algorithm>
#include <cstdint>

#include "common/interruption.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "effects/replicate_streams.h"
#include "general_model/inputs.h"
#include "general_model/lines.h"
#include "general_model/patient_effects.h"

namespace simensayo {

[[noreturn]] void failTooManyVisits();

// The patients of a replicate, through its groups, or -1 when a count
// cannot be read (the walk then fails where it first needs it).
int32_t replicatePatients(const GeneralModelInputs& in);

// With patients of their own, the effects are drawn as the walk meets a
// replicate (or each group, where a count fails to read); with the
// replicates' own streams, the walk covers only the replicates of their
// range, and each replicate's first patient restarts its streams. A pending
// request to stop the run is noticed at each patient.
template <class Writer>
void walkPatients(const GeneralModelInputs& in, int32_t replicates, ReplicateStreams* streams,
                  PatientEffectsSource& effects, Writer& writer) {
  const bool independent = in.independentPatients;
  int first = 1, last = replicates;
  if (streams) {
    first = streams->range().first;
    last = std::min<int>(replicates, streams->range().last);
  }
  // A 64-bit counter: a bound of 2,147,483,647 ends the loop.
  for (int64_t counter = first; counter <= last; ++counter) {
    const int m = static_cast<int>(counter);
    if (streams) effects.useGenerator(streams->generator(m));
    bool restart = streams != nullptr;
    const float s = in.replicateSd.get();
    // Patients of their own: the whole replicate's effects at once where
    // every count can be read (the same draws as group by group).
    const int32_t all = independent ? replicatePatients(in) : -1;
    if (all >= 0) effects.draw(all);
    const int16_t groups = in.groups.get();
    int32_t patient = 0;  // through the groups of the replicate
    for (int g = 1; g <= groups; ++g) {
      const int16_t patients = in.patients[g - 1].get();
      if (independent && all < 0) effects.draw(std::max<int32_t>(patients, 0));
      const int32_t rowBase = all >= 0 ? patient : 0;
      for (int t = 1; t <= patients; ++t) {
        throwIfInterrupted();
        ++patient;
        const PatientEffects fx = effects.of(rowBase + t);
        const int16_t visits = in.visits.get();
        if (visits < 1) continue;
        writer.add(GeneralModelPatient{fx, s, patient, m, static_cast<uint16_t>(t), static_cast<uint16_t>(g),
                                       static_cast<uint8_t>(std::min<int>(visits, kVisitRows)), restart});
        restart = false;
        if (visits > kVisitRows) failTooManyVisits();
      }
    }
    writer.endReplicate(m);
  }
}

}  // namespace simensayo
