#pragma once
// Replicates for the analysis out of a run's lines, as the run makes them or
// as a data file gives them back (stream/data_file_reader.h, through the
// file's format object): ReplicateCollector watches either.

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "analysis/replicate_data.h"
#include "stream/data_file_reader.h"
#include "stream/line_observer.h"

namespace simensayo {

// The patients of one replicate out of its lines, in the order of their
// first line (a patient is its group and its number), each with its
// observed visits (a dropout is left out) and their times.
class ReplicateBuilder {
 public:
  // visitTimes: the time of visit v at v - 1, which a line's own time gives
  // way to; a line's visit beyond them is a DataFileError. Empty: each line's
  // own time. missingTime, when set, is called for an observed line whose
  // time is NaN (a time that could not be read), and may throw.
  explicit ReplicateBuilder(std::span<const double> visitTimes, std::function<void(int visit)> missingTime = {});

  void add(std::span<const DataLine> lines);
  // The patients so far; the builder starts a new replicate.
  ReplicateData take();

 private:
  std::vector<double> times_;
  std::function<void(int)> missingTime_;
  ReplicateData data_;
  std::map<std::pair<int, int>, size_t> index_;  // (group, patient) -> its place in data_
  std::pair<int, int> lastKey_{};
  size_t last_ = 0;
  bool hasLast_ = false;
};

// Watches lines and hands each replicate's patients on once it has ended.
class ReplicateCollector final : public LineObserver {
 public:
  using OnReplicate = std::function<void(int replicate, ReplicateData&& patients)>;

  ReplicateCollector(std::span<const double> visitTimes, OnReplicate onReplicate,
                     std::function<void(int visit)> missingTime = {})
      : builder_(visitTimes, std::move(missingTime)), onReplicate_(std::move(onReplicate)) {}

  void lines(std::span<const DataLine> lines) override { builder_.add(lines); }
  void replicateEnded(int replicate) override { onReplicate_(replicate, builder_.take()); }

 private:
  ReplicateBuilder builder_;
  OnReplicate onReplicate_;
};

}  // namespace simensayo
