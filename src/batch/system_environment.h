#pragma once
// The machine as the batch command meets it: the user's regional settings and
// a screen that prints.

#include <string>
#include <utility>
#include <vector>

#include "common/screen.h"
#include "numerics/regional_settings.h"

namespace simensayo {

// The decimal and group separators of the user's LC_NUMERIC locale; a comma
// and a point when it names none (C or POSIX) or cannot be loaded.
RegionalSettings regionalSettingsFromLocale();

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
