#include "ui/qt_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <utility>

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
  // The screen may outlive the application object, as the one in the static Machine can; qGuiApp
  // is then null and there is no cursor to restore.
  if (pointer_ == kHourglass && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

void QtScreen::setMousePointer(int pointer) {
  // Qt stacks override cursors, so each one set needs one restored. A repeated hourglass returns
  // here and does not stack a second.
  if (pointer == pointer_) return;
  if (pointer == kHourglass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (pointer_ == kHourglass) QGuiApplication::restoreOverrideCursor();
  pointer_ = pointer;
}

bool isFailureMessage(const QString& text) { return text.startsWith(QStringLiteral("Se ha producido")); }

QString withFieldCaption(const QString& message, const QString& caption) {
  return message + QStringLiteral("\n\nCampo: ") + caption;
}

static QString withoutControlName(const QString& message, const QString& control) {
  // A reading's failure names its control right after the kind's wording
  // ("...: No coinciden los tipos: txtSdv(1): 'abc' ..."), for a message
  // printed alone; the window names the field by its caption instead.
  const QString named = QStringLiteral(": ") + control;
  const qsizetype at = message.indexOf(named);
  if (at < 0) return message;
  const qsizetype end = at + named.size();
  if (end == message.size()) return message.left(at);
  if (message.at(end) != u':') return message;
  return message.left(at) + message.mid(end);
}

void QtScreen::showMessage(TextView text) {
  const QString message = toQString(text);
  const bool failure = isFailureMessage(message);
  show(!failure && !successNote_.isEmpty() ? message + QStringLiteral("\n\n") + successNote_ : message, failure);
}

void QtScreen::showFailure(TextView text, TextView control) {
  failedControl_ = toQString(control);
  QString message = toQString(text);
  if (!failedControl_.isEmpty() && captions_)
    message = withFieldCaption(withoutControlName(message, failedControl_), captions_(failedControl_));
  show(message, true);
}

void QtScreen::show(const QString& message, bool failure) {
  if (messageHandler()) {
    messageHandler()(message);
    return;
  }
  // The box's title is the program's own name, as for any box without a title.
  QMessageBox box(failure ? QMessageBox::Critical : QMessageBox::Information, QString(), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace simensayo::ui
