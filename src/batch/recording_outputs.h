#pragma once
// The output fields of a run of the batch command, recorded so that it prints
// them afterwards.

#include <utility>
#include <vector>

#include "common/output_fields.h"
#include "common/text.h"

namespace simensayo {

// Records the output fields a run writes, in the order first written, and
// passes them on to the window state.
class RecordingOutputs final : public OutputFields {
 public:
  explicit RecordingOutputs(OutputFields& window) : window_(window) {}
  void setText(TextView control, TextView text) override;
  const std::vector<std::pair<Text, Text>>& written() const { return written_; }

 private:
  OutputFields& window_;
  std::vector<std::pair<Text, Text>> written_;
};

}  // namespace simensayo
