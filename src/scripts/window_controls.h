#pragma once
// The simulator-interface window's controls (Form3) and their defaults.

#include "common/window_state.h"

namespace simensayo {

const WindowTable& form3Table();

}  // namespace simensayo
