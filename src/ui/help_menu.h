#pragma once
// The windows' menu "Ayuda": what each window does, the analyses and their
// degrees-of-freedom rules, the dropout mechanisms, and "Acerca de" with the
// program's version, revision and licence. Each entry shows its section in
// a box of its own.

#include <QString>

class QMenuBar;
class QWidget;

namespace simensayo::ui {

// Adds "Ayuda" to the window's menu bar.
void addHelpMenu(QMenuBar* bar, QWidget* window);

// The text of a section, by its menu entry's name ("mnuAyudaVentanas",
// "mnuAyudaAnalisis", "mnuAyudaAbandono", "mnuAcercaDe"); empty for none.
QString helpSection(const QString& entry);

// Shows the section in place of the user (tests): the handler gets its
// title and text. An empty handler puts the real box back.
void setHelpViewer(void (*viewer)(const QString& title, const QString& text));

}  // namespace simensayo::ui
