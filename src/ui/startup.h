#pragma once
// What the windows' program does before and around making its application:
// the words it answers without a display, the one line it says when there is
// no display to open its windows on, and Qt's own texts in Spanish.

class QCoreApplication;

namespace simensayo::ui {

// --version and --help, answered on stdout without a display; the exit
// status when one of them was given, -1 otherwise.
int answerCommandLine(int argc, char** argv);

// From here until windowSystemReady(), Qt's messages are held back, and a
// window system that cannot be reached ends the program with one line on
// stderr (it needs a display; simensayo-lote runs without windows) and exit
// status 1, where Qt would abort.
void expectWindowSystem();
// The application exists: Qt's messages held back go out as they would have.
void windowSystemReady();

// Qt's own texts (file dialogs, standard buttons) in Spanish, as the
// program's are: the Qt catalogue installed with Qt's translations. Whether
// it was found.
bool loadQtSpanish(QCoreApplication& app);

}  // namespace simensayo::ui
