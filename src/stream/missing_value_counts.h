#pragma once
// The lines of a run and those among them that are missing, per group and
// visit (stream/missing_values.h counts them).

#include <cstdint>

#include "common/design_limits.h"

namespace simensayo {

struct MissingValueCounts {
  static constexpr int kGroups = kTreatmentRows, kVisits = kVisitRows;
  // Group g, visit v at [g - 1][v - 1].
  int64_t lines[kGroups][kVisits] = {};
  int64_t missing[kGroups][kVisits] = {};
  // The lines whose patient was observed at the visit before, and of them
  // the missing: the share that left at the visit among those still in.
  int64_t stillIn[kGroups][kVisits] = {};
  int64_t left[kGroups][kVisits] = {};

  // The highest group and visit with a line (0 when there is none).
  int groups() const;
  int visits() const;

  MissingValueCounts& operator+=(const MissingValueCounts& other) {
    for (int g = 0; g < kGroups; ++g)
      for (int v = 0; v < kVisits; ++v) {
        lines[g][v] += other.lines[g][v];
        missing[g][v] += other.missing[g][v];
        stillIn[g][v] += other.stillIn[g][v];
        left[g][v] += other.left[g][v];
      }
    return *this;
  }
};

}  // namespace simensayo
