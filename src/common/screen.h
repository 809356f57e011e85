#pragma once
// What a run sees of the screen: the mouse pointer and the modal message box.
// The windows pass the real screen, the batch command one that prints, tests
// one that records.

#include "common/text.h"

namespace simensayo {

inline constexpr int kDefaultPointer = 0;
inline constexpr int kHourglass = 11;

class Screen {
 public:
  virtual ~Screen() = default;
  virtual int mousePointer() const = 0;
  virtual void setMousePointer(int pointer) = 0;
  // A message box with an OK button only and no title of its own; returns
  // when the user has dismissed it.
  virtual void showMessage(TextView text) = 0;
  // A run's failure message; control names the field whose reading failed,
  // empty when none did. A screen that cannot point at a field shows the
  // message alone.
  virtual void showFailure(TextView text, TextView control) {
    (void)control;
    showMessage(text);
  }
};

// Shows the hourglass for its lifetime and then puts back the pointer that was
// there before, however the run ends.
class BusyPointer {
 public:
  explicit BusyPointer(Screen& screen) : screen_(screen), saved_(screen.mousePointer()) {
    screen_.setMousePointer(kHourglass);
  }
  ~BusyPointer() { screen_.setMousePointer(saved_); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  Screen& screen_;
  int saved_;
};

}  // namespace simensayo
