#pragma once
// A window's keyboard from one table: its controls in the order Tab meets
// them, each with the caption that names it and the Alt letter it would like.
// Tab meets them in the table's order, the status bar's buttons last; an
// option group is one stop, focused on its chosen option (the arrows choose
// within it); every control gets its Alt letter on its caption (a label's
// letter focuses its field, as a buddy does, and a group's caption focuses
// the chosen option), the letters asked for first (mnemonics.h).

#include <QString>
#include <vector>

namespace simensayo::ui {

class FormControls;

struct TabStop {
  QString control;
  // The label that names the control and carries its letter; empty: the
  // control's own text (a button, a check box, an option), or none.
  QString caption = {};
  char letter = 0;  // the letter it would like; 0: any free one
};

// REQUIRES: every control and caption named is in the window, and every
// control of the window's table but its outputs and the controls it hides
// or disables is named (both checked).
void arrangeKeyboard(FormControls& controls, const std::vector<TabStop>& stops);

// Each option group of the window takes Tab on its chosen option only (on its
// first one while none is chosen), and a caption of the group names the
// chosen one, as the choice changes.
void makeOptionGroupsOneStop(FormControls& controls);

}  // namespace simensayo::ui
