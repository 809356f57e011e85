#pragma once
// Reads the viral-load run's record out of a state of the main window (Form1).

#include "common/window_state.h"
#include "viral_load/parameters.h"
#include "viral_load/window_controls.h"

namespace simensayo {

ParametrosCargaViral bindViralLoad(const WindowState& window);

}  // namespace simensayo
