#pragma once
// The screen of a run of the batch command: it keeps the messages, which the
// command prints afterwards.

#include <vector>

#include "common/screen.h"
#include "common/text.h"

namespace simensayo {

// Keeps the messages of a run, so that the batch command prints them after the
// output fields, on stdout for a success and on stderr for a failure.
class RecordingScreen final : public Screen {
 public:
  int mousePointer() const override { return pointer_; }
  void setMousePointer(int pointer) override { pointer_ = pointer; }
  void showMessage(TextView text) override { messages_.emplace_back(text); }
  const std::vector<Text>& messages() const { return messages_; }

 private:
  int pointer_ = kDefaultPointer;
  std::vector<Text> messages_;
};

}  // namespace simensayo
