/*
 * Passes each text on to the window and records it; a repeated write replaces the control's
 * earlier text without moving it.
 */
#include "batch/recording_outputs.h"

#include <utility>

#include "common/text.h"

namespace simensayo {

void RecordingOutputs::setText(TextView control, TextView text) {
  // Own copies, because the list outlives the views passed in.
  Text name(control), value(text);
  window_.setText(name, value);
  for (auto& [written, last] : written_) {
    if (written == name) {
      last = std::move(value);
      return;
    }
  }
  written_.emplace_back(std::move(name), std::move(value));
}

}  // namespace simensayo
