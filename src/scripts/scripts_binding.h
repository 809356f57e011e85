#pragma once
// Reads the Scripts command's record out of a state of the simulator-interface window (Form3).

#include "common/window_state.h"
#include "scripts/parameters.h"
#include "scripts/window_controls.h"

namespace simensayo {

ParametrosScripts bindScripts(const WindowState& window);

}  // namespace simensayo
