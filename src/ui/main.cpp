// The windows' program: the main window, maximized, and nothing before it.

#include <QApplication>

#include "ui/appearance.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("SimEnsayo"));
  QApplication::setWindowIcon(simensayo::ui::programIcon());
  simensayo::ui::Form1 window;
  window.show();  // maximized
  return QApplication::exec();
}
