#pragma once
// One replicate as the analysis sees it: its patients, each with a group and
// the visits that were observed (number, time and value).

#include <vector>

namespace simensayo {

struct Observation {
  double time;
  double value;
  int visit = 0;  // 1 is the first visit (row V0); 0 where the source does not say
};

struct PatientSeries {
  int group = 1;                    // 1 is the reference group
  std::vector<Observation> visits;  // the observed ones only
};

using ReplicateData = std::vector<PatientSeries>;

}  // namespace simensayo
