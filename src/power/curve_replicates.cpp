/*
 * Simulates the patients of one replicate at one size of a power curve, for a design with random
 * effects and for one by visits. CurveStreams turns the seed, replicate, group and patient into
 * starting points of streams and keeps no running state, so replicates can be made in any order
 * and on several threads. Both simulators walk the groups and patients from 1, start a fresh clock
 * and uniform source for each patient, and sort the model's lines into a PatientSeries while
 * showing them to the observer.
 */
#include "power/curve_replicates.h"

#include <algorithm>

#include "effects/correlated_normals.h"
#include "general_model/lines.h"
#include "marginal_model/lines.h"
#include "numerics/random_source.h"

namespace simensayo {
namespace {

// Changing one of these constants, or the stream numbers 1, 2 and 3 below, changes the curves
// drawn from a given seed.
constexpr uint64_t kCurveSalt = 0x5A3D1E4C7B9F2A61ULL;
constexpr uint64_t kReplicateStep = 0xD1B54A32D192ED03ULL;
constexpr uint64_t kGroupStep = 0x8CB92BA72F3D8DD7ULL;
constexpr uint64_t kPatientStep = 0xABC98388FB8FAC03ULL;

constexpr uint64_t stream(uint64_t key, uint64_t s) { return UniformSource::mix(key + s * UniformSource::kGamma); }

}  // namespace

CurveStreams::CurveStreams(uint64_t seed) : base_(UniformSource::mix(seed ^ kCurveSalt)) {}

uint64_t CurveStreams::key(int replicate, int group) const {
  const uint64_t r = UniformSource::mix(base_ ^ (static_cast<uint64_t>(replicate) * kReplicateStep));
  return UniformSource::mix(r ^ (static_cast<uint64_t>(group) * kGroupStep));
}

uint64_t CurveStreams::effects(int replicate, int group) const { return stream(key(replicate, group), 3); }

uint64_t CurveStreams::patientSource(int replicate, int group, int patient) const {
  return stream(UniformSource::mix(key(replicate, group) ^ (static_cast<uint64_t>(patient) * kPatientStep)), 1);
}

uint64_t CurveStreams::patientClock(int replicate, int group, int patient) const {
  return stream(UniformSource::mix(key(replicate, group) ^ (static_cast<uint64_t>(patient) * kPatientStep)), 2);
}

ReplicateData simulateCurveReplicate(const GeneralModelInputs& in, const CurveStreams& streams, int replicate,
                                     std::span<const int> groupSizes, PatientEffectsSource& effects,
                                     LineObserver* observer) {
  const GeneralModelLines lines(in, nullptr, nullptr);
  const float s = in.replicateSd.get();
  const int visits = std::min<int>(in.visits.get(), kVisitRows);
  ReplicateData data;
  size_t patients = 0;
  // A negative size counts as no patients.
  for (int n : groupSizes) patients += static_cast<size_t>(std::max(n, 0));
  data.reserve(patients);
  int32_t inReplicate = 0;
  for (size_t g = 1; g <= groupSizes.size(); ++g) {
    const int n = groupSizes[g - 1];
    const int group = static_cast<int>(g);
    // Each group gets its own generator before its draw, so patient t is case t of the group
    // whatever the sizes of the groups before it.
    effects.useGenerator(JacobiGeneratorFactory(streams.effects(replicate, group)).create());
    effects.draw(n);
    for (int t = 1; t <= n; ++t) {
      // Numbering runs on across the groups: after 30 patients in group 1, the first of group 2 is
      // number 31.
      ++inReplicate;
      if (visits < 1) continue;
      SequenceClock clock(streams.patientClock(replicate, group, t));
      UniformSource source(clock, streams.patientSource(replicate, group, t));
      const GeneralModelPatient patient{effects.of(t),
                                        s,
                                        inReplicate,
                                        static_cast<uint16_t>(std::min(replicate, 65535)),
                                        static_cast<uint16_t>(t),
                                        static_cast<uint16_t>(group),
                                        static_cast<uint8_t>(visits),
                                        false};
      PatientSeries series{group, {}};
      series.visits.reserve(static_cast<size_t>(visits));
      lines.makeNow(patient, source, [&](const DataLine& l) {
        // A dropped visit stays out of the fitted data but still reaches the observer, which can
        // count it as missing.
        if (!l.dropped) series.visits.push_back({l.time, l.value, l.visit});
        if (observer) observer->lines({&l, 1});
      });
      // A patient without an observed visit is left out, so the data can hold fewer patients than
      // the sizes add up to.
      if (!series.visits.empty()) data.push_back(std::move(series));
    }
  }
  return data;
}

ReplicateData simulateMarginalCurveReplicate(const MarginalInputs& in, const CurveStreams& streams, int replicate,
                                             std::span<const int> groupSizes, LineObserver* observer) {
  const MarginalLines lines(in, nullptr, nullptr);
  ReplicateData data;
  size_t patients = 0;
  for (int n : groupSizes) patients += static_cast<size_t>(std::max(n, 0));
  data.reserve(patients);
  const size_t visits = static_cast<size_t>(in.visits.get());
  int inReplicate = 0;
  for (size_t g = 1; g <= groupSizes.size(); ++g) {
    const int group = static_cast<int>(g);
    for (int t = 1; t <= groupSizes[g - 1]; ++t) {
      SequenceClock clock(streams.patientClock(replicate, group, t));
      UniformSource source(clock, streams.patientSource(replicate, group, t));
      PatientSeries series{group, {}};
      series.visits.reserve(visits);
      lines.patientLines(MarginalPatient{replicate, group, t, ++inReplicate, false}, source, [&](const DataLine& l) {
        if (!l.dropped) series.visits.push_back({l.time, l.value, l.visit});
        if (observer) observer->lines({&l, 1});
      });
      // Here the patient is kept even when no visit was observed.
      data.push_back(std::move(series));
    }
  }
  return data;
}

}  // namespace simensayo
