#include "ui/qt_screen.h"

#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "ui/texts.h"

namespace simensayo::ui {
namespace {

MessageHandler& messageHandler() {
  static MessageHandler handler;
  return handler;
}

}  // namespace

void setMessageHandler(MessageHandler handler) { messageHandler() = std::move(handler); }

QtScreen::~QtScreen() {
  if (pointer_ == kHourglass && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

void QtScreen::setMousePointer(int pointer) {
  if (pointer == pointer_) return;
  if (pointer == kHourglass)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (pointer_ == kHourglass)
    QGuiApplication::restoreOverrideCursor();
  pointer_ = pointer;
}

void QtScreen::showMessage(TextView text) {
  const QString message = toQString(text);
  if (messageHandler()) {
    messageHandler()(message);
    return;
  }
  // The box's title is the program's own name, as for any box without a title.
  QMessageBox box(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace simensayo::ui
