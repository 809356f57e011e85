#pragma once
// One replicate as the analysis sees it: its patients, each with a group and
// the (time, value) pairs of the visits that were observed.

#include <vector>

namespace simensayo {

struct Observation {
  double time;
  double value;
};

struct PatientSeries {
  int group = 1;  // 1 is the reference group
  std::vector<Observation> visits;  // the observed ones only
};

using ReplicateData = std::vector<PatientSeries>;

}  // namespace simensayo
