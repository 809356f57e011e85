#pragma once
// Alt letters for a window's buttons and field captions. Each window lists
// its controls, each with the letter it would like or none: every control
// gets the letter it asks for where that is free (in the list's order), then
// each of the others the first free one among the starts of its caption's
// words, then among its other letters, and none when all are taken, so that
// no two controls of a window share a letter, nor a control and a menu of
// the window's menu bar. A caption's letter puts the focus in its field (its
// buddy), as the caption of a field says it.

#include <QString>
#include <initializer_list>
#include <vector>

class QWidget;

namespace simensayo::ui {

class FormControls;

struct Mnemonic {
  const char* control;          // a button, check box, option or caption label
  char letter = 0;              // the one it would like; 0: any
  const char* field = nullptr;  // a label's field, which the letter focuses
};

// REQUIRES: every control and field named is in the window (checked).
void giveMnemonics(FormControls& controls, const std::vector<Mnemonic>& list);

// The caption without its mnemonic mark ("Nº de &réplicas" -> "Nº de réplicas").
QString withoutMnemonic(const QString& caption);
// The letter a caption's mark stands before, lower case; null when it has none.
QChar mnemonicOf(const QString& caption);

}  // namespace simensayo::ui
