#pragma once
// The words by which a user knows a window and its controls: the caption
// beside a field ("Sdv del error"), a check box's or option's own text, and a
// window's description. The manual page, the design files and --help name
// controls by them; the windows show the same words (a test keeps the two
// together).

#include "common/text.h"

namespace simensayo {

// "Form1", "Form2", "Form3" -> "la ventana del modelo general (Modelo General
// CT)"; the name itself for any other window.
Text windowDescription(TextView window);

// The caption of control (an element as "txtSdv(1)") in window; empty when
// the window shows none for it.
Text controlCaption(TextView window, TextView control);

}  // namespace simensayo
