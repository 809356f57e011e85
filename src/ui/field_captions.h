#pragma once
// The caption by which a window's field is named in a message: the words a
// user reads beside it ("Sdv de b0i"), not its control name; the same as the
// manual page and the design files give (design/control_captions.h).

#include <QString>

namespace simensayo::ui {

// window: "Form1", "Form2" or "Form3"; control: "txtSdv(1)". The control name
// itself when the window has no such field.
QString fieldCaption(const QString& window, const QString& control);

}  // namespace simensayo::ui
