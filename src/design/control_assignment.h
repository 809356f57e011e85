#pragma once
// Setting one control of a window state from a CONTROL=TEXT pair, as the
// batch command's words and a design file's lines give it.

#include <string>

#include "common/text.h"
#include "common/window_state.h"

namespace simensayo {

// Sets the control; empty on success, otherwise what is wrong in Spanish
// ("la ventana Form2 no tiene el control 'x'", "chkCV es una casilla: admite
// 0, 1 o 2"). A check box takes 0, 1 or 2, an option 0 or 1; any other
// control any text.
std::string assignControl(WindowState& window, TextView control, TextView text);

// What is said of a control the window does not have: the window's name, and
// the elements of its array ("txtVisita va de 0 a 9") or the control whose
// name is one or two letters away, with its caption ("¿quería decir
// 'txtSdvError' («Sdv del error»)?").
std::string unknownControlMessage(const WindowState& window, TextView control);

}  // namespace simensayo
