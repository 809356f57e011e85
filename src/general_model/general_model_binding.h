#pragma once
// Reads the general-model run's record out of a window state (Form2 or Form3).

#include "common/window_state.h"
#include "general_model/parameters.h"
#include "general_model/window_controls.h"

namespace simensayo {

ParametrosModelGeneral bindGeneralModel(const WindowState& window);

}  // namespace simensayo
