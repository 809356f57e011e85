#pragma once
// The screen as the windows' runs meet it: the mouse pointer (11, the
// hourglass, is Qt's wait cursor) and the modal message box with an OK button
// only and no title of its own.

#include <QString>
#include <functional>
#include <utility>

#include "common/screen.h"

namespace simensayo::ui {

class QtScreen final : public Screen {
 public:
  ~QtScreen() override;
  int mousePointer() const override { return pointer_; }
  void setMousePointer(int pointer) override;
  // Failures carry the critical icon, the windows' success messages the
  // information icon.
  void showMessage(TextView text) override;
  // Names the field by its caption under the message when the run says which
  // field it could not read; the window focuses it after the run.
  void showFailure(TextView text, TextView control) override;
  // A message of the windows' own that is no failure ("Cancelado: ..."),
  // with the information icon.
  void showNotice(const QString& text) { show(text, false); }

  // How the window of the current run names a control (empty: no naming).
  void setFieldCaptions(std::function<QString(const QString& control)> captions) { captions_ = std::move(captions); }
  // Said under the run's success message (where its files went), until
  // cleared with an empty note.
  void setSuccessNote(const QString& note) { successNote_ = note; }

  // The control of the last failure shown, empty when it named none.
  const QString& failedControl() const { return failedControl_; }
  void clearFailedControl() { failedControl_.clear(); }

 private:
  void show(const QString& message, bool failure);

  int pointer_ = kDefaultPointer;
  std::function<QString(const QString&)> captions_;
  QString failedControl_;
  QString successNote_;
};

// Whether a message of the runs tells of a failure ("Se ha producido ...").
bool isFailureMessage(const QString& text);

// The text a failure shows when it names its field.
QString withFieldCaption(const QString& message, const QString& caption);

// Answers every message box in place of the user (tests): the handler gets
// the text and returns as if OK had been pressed. An empty handler puts the
// real message box back.
using MessageHandler = std::function<void(const QString& text)>;
void setMessageHandler(MessageHandler handler);

}  // namespace simensayo::ui
