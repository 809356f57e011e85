// The windows' program: the main window, maximized, and nothing before it.

#include <QApplication>

#include "ui/appearance.h"
#include "ui/form1.h"
#include "ui/startup.h"
#include "ui/stored_settings.h"

int main(int argc, char** argv) {
  if (const int answered = simensayo::ui::answerCommandLine(argc, argv); answered >= 0) return answered;
  simensayo::ui::expectWindowSystem();
  QApplication app(argc, argv);
  simensayo::ui::windowSystemReady();
  simensayo::ui::loadQtSpanish(app);
  QApplication::setApplicationName(QStringLiteral("SimEnsayo"));
  QApplication::setWindowIcon(simensayo::ui::programIcon());
  // The folder, the separator and the windows' sizes of the last session.
  simensayo::ui::useUserSettings();
  simensayo::ui::Form1 window;
  window.show();  // maximized
  return QApplication::exec();
}
