#include "analysis/replicate_collector.h"

#include <cmath>
#include <string>

namespace simensayo {

ReplicateBuilder::ReplicateBuilder(std::span<const double> visitTimes, std::function<void(int visit)> missingTime)
    : times_(visitTimes.begin(), visitTimes.end()), missingTime_(std::move(missingTime)) {}

void ReplicateBuilder::add(std::span<const DataLine> lines) {
  for (const DataLine& l : lines) {
    double time = l.time;
    if (!times_.empty()) {
      if (l.visit < 1 || static_cast<size_t>(l.visit) > times_.size())
        throw DataFileError("la visita " + std::to_string(l.visit) + " no tiene tiempo (hay " +
                            std::to_string(times_.size()) + " visitas)");
      time = times_[static_cast<size_t>(l.visit - 1)];
    }
    if (l.dropped) continue;
    if (std::isnan(time) && missingTime_) missingTime_(l.visit);
    // A patient's lines usually follow one another, so the last one is
    // tried before the index.
    const std::pair<int, int> key{l.group, l.patient};
    if (!hasLast_ || key != lastKey_) {
      auto [it, inserted] = index_.try_emplace(key, data_.size());
      if (inserted) {
        data_.push_back(PatientSeries{l.group, {}});
        // Room for every visit at once: the visits of one patient are few.
        data_.back().visits.reserve(times_.empty() ? 8 : times_.size());
      }
      last_ = it->second;
      lastKey_ = key;
      hasLast_ = true;
    }
    data_[last_].visits.push_back({time, l.value, l.visit});
  }
}

ReplicateData ReplicateBuilder::take() {
  index_.clear();
  hasLast_ = false;
  ReplicateData data = std::move(data_);
  data_.clear();
  return data;
}

}  // namespace simensayo
