/*
 * Forwards each output field to the window, then keeps its latest text at its first-written
 * position.
 */
#include "batch/system_environment.h"

#include "common/text.h"

namespace simensayo {

void RecordingOutputs::setText(TextView control, TextView text) {
  window_.setText(control, text);
  for (auto& [name, value] : written_) {
    if (name == control) {
      value = Text(text);
      return;
    }
  }
  written_.emplace_back(Text(control), Text(text));
}

}  // namespace simensayo
