#pragma once
// Replicates for the analysis out of a run's lines, as the run makes them or
// as a data file gives them back: ReplicateCollector watches either, and
// readGeneralModelData reads any general-model text file the program wrote
// through its format object, so that it can be fitted.

#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "analysis/replicate_data.h"
#include "stream/data_file_reader.h"
#include "stream/line_observer.h"

namespace simensayo {

// Each replicate's patients in the order of their first line (a patient is
// its group and its number), each with its observed visits (a dropout is
// left out) and their times, handed on once the replicate has ended.
class ReplicateCollector final : public LineObserver {
 public:
  using OnReplicate = std::function<void(int replicate, ReplicateData&& patients)>;

  // visitTimes: the time of visit v at v - 1, which a line's own time gives
  // way to; a line's visit beyond them is a DataFileError. Empty: each line's
  // own time. missingTime, when set, is called for an observed line whose
  // time is NaN (a time that could not be read), and may throw.
  ReplicateCollector(std::span<const double> visitTimes, OnReplicate onReplicate,
                     std::function<void(int visit)> missingTime = {});

  void lines(std::span<const DataLine> lines) override;
  void replicateEnded(int replicate) override;

 private:
  std::vector<double> times_;
  OnReplicate onReplicate_;
  std::function<void(int)> missingTime_;
  ReplicateData data_;
  std::map<std::pair<int, int>, size_t> index_;  // (group, patient) -> its place in data_
  std::pair<int, int> lastKey_{};
  size_t last_ = 0;
  bool hasLast_ = false;
};

// Calls onReplicate(replicate number, its patients) for every replicate of a
// general-model text file, in the file's order, once its last line has been
// read. Visit v has time visitTimes[v - 1]; lines of a replicate must be
// consecutive. Throws DataFileError naming the line.
void readGeneralModelData(std::istream& in, std::span<const double> visitTimes,
                          const std::function<void(int, ReplicateData&&)>& onReplicate);

}  // namespace simensayo
