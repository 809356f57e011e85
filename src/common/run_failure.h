#pragma once
// The one trap of a run routine: a failure anywhere in the body is shown on
// the screen as "Se ha producido el error" with its description.

#include <exception>
#include <new>

#include "common/run_error.h"
#include "common/screen.h"
#include "common/text.h"

namespace simensayo {

inline constexpr char16_t kRunFailedText[] = u"Se ha producido el error";

// The message that a failed run shows for a description.
Text runFailedMessage(TextView description);

// Runs body; on a failure shows its message and returns false. Whatever the
// body owns has been released (files closed) by the time the message shows.
template <class F>
bool runTrapped(Screen& screen, F&& body) {
  try {
    body();
    return true;
  } catch (const RunError& e) {
    screen.showFailure(runFailedMessage(e.description()), e.control());
  } catch (const std::bad_alloc&) {
    screen.showMessage(runFailedMessage(describe(ErrorKind::OutOfMemory)));
  } catch (const std::exception& e) {
    screen.showMessage(runFailedMessage(fromUtf8(e.what())));
  }
  return false;
}

}  // namespace simensayo
