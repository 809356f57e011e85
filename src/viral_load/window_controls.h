#pragma once
// The main window's controls (Form1: the viral load) and their defaults.

#include "common/window_state.h"

namespace simensayo {

const WindowTable& form1Table();

}  // namespace simensayo
