#pragma once
// The general-model window's controls (Form2) and their defaults.

#include "common/window_state.h"

namespace simensayo {

const WindowTable& form2Table();

}  // namespace simensayo
