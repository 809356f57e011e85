#pragma once
// The values a run left out, counted per group and visit as it makes its
// lines: an observer (stream/line_observer.h) whose counts a study reports
// beside its results, so that the dropout a design typed can be read
// against the dropout it made.

#include <span>
#include <string>

#include "stream/data_line.h"
#include "stream/line_observer.h"
#include "stream/missing_value_counts.h"

namespace simensayo {

// Lines of a group above 5 or a visit above 10 (or not known) are not
// counted. Called as an observer is: one thread at a time.
class MissingValueCounter final : public LineObserver {
 public:
  void lines(std::span<const DataLine> lines) override;
  const MissingValueCounts& counts() const { return counts_; }

 private:
  MissingValueCounts counts_;
  // The line before, which may have come in an earlier call.
  DataLine previous_;
  bool hasPrevious_ = false;
};

// The report in the power summary's words and layout: the percentage of
// missing values per group and visit, and in the monotone mode the
// percentage that left at each visit among those still in. decimal: the
// separator of its numbers.
std::string formatMissingValues(const MissingValueCounts& counts, bool monotone, char decimal = '.');

}  // namespace simensayo
