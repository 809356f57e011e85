#pragma once
// The screen as the windows' runs meet it: the mouse pointer (11, the
// hourglass, is Qt's wait cursor) and the modal message box with an OK button
// only and no title of its own.

#include <functional>

#include <QString>

#include "common/screen.h"

namespace simensayo::ui {

class QtScreen final : public Screen {
 public:
  ~QtScreen() override;
  int mousePointer() const override { return pointer_; }
  void setMousePointer(int pointer) override;
  void showMessage(TextView text) override;

 private:
  int pointer_ = kDefaultPointer;
};

// Answers every message box in place of the user (tests): the handler gets
// the text and returns as if OK had been pressed. An empty handler puts the
// real message box back.
using MessageHandler = std::function<void(const QString& text)>;
void setMessageHandler(MessageHandler handler);

}  // namespace simensayo::ui
