#pragma once
// What the program keeps from one start to the next: the working folder, the
// decimal separator chosen in the status bar, the windows' sizes and the
// designs opened last. Nothing is read or stored until the program says
// where (the user's settings file, or a file of a test's own), so that tests
// never touch the user's settings.

#include <QString>
#include <QStringList>

class QWidget;

namespace simensayo::ui {

// The user's settings file (SimEnsayo/SimEnsayo.ini in the user's
// configuration folder): what it keeps applies at once, and every later
// change is stored.
void useUserSettings();
// The same with the given file (tests); an empty path stores nothing from
// here on.
void useSettingsFile(const QString& path);

// The window takes its stored size (within the screen), when there is one,
// and stores it whenever it is hidden. The window's object name is its key.
void rememberWindowSize(QWidget& window);

// The design files opened or saved last, newest first, at most
// kRecentDesigns; files that no longer exist are left out.
inline constexpr int kRecentDesigns = 8;
QStringList recentDesigns();
void addRecentDesign(const QString& path);

}  // namespace simensayo::ui
