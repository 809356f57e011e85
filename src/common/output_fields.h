#pragma once
// Where a run writes its derived texts: the window's output fields.

#include "common/text.h"

namespace simensayo {

// The window's output fields (txtFijaVisita, txtAlfa, txtParTrat(i)): a run
// writes a derived text into one the moment it has it.
class OutputFields {
 public:
  virtual ~OutputFields() = default;
  // Both views are borrowed for the call only and may point into the store
  // being written (a window's own text), so a sink copies them before it
  // changes anything.
  virtual void setText(TextView control, TextView text) = 0;
};

}  // namespace simensayo
