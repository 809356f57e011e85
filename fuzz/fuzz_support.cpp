/*
 * Prepares a window from fuzz bytes before a run and judges the run's end afterwards. A target
 * fills the window with applyRecords, may then turn the input down through countsAtMost, runs the
 * command and hands the outcome to checkRunEnd. Broken rules go to finding, which ends the process
 * at the first one.
 */
#include "fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/run_error.h"
#include "numerics/leading_number.h"

namespace simensayo::fuzzing {

void applyRecords(WindowState& window, const uint8_t* data, size_t size) {
  const auto controls = window.table().controls;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view record = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (record.empty()) continue;
    // The cast keeps bytes above 127 from giving a negative index. A later record for the same
    // control replaces the earlier one.
    const ControlSpec& c = controls[static_cast<uint8_t>(record[0]) % controls.size()];
    record.remove_prefix(1);
    // A record holding just its control byte gives state 0 or an empty text.
    const uint8_t first = record.empty() ? 0 : static_cast<uint8_t>(record[0]);
    if (c.kind == ControlKind::CheckBox) window.setState(c.name, first % 3);
    else if (c.kind == ControlKind::Option) window.setState(c.name, first % 2);
    else window.setText(c.name, fromUtf8(record));
  }
}

bool countsAtMost(const WindowState& window, std::initializer_list<const char16_t*> controls, double most) {
  for (const char16_t* name : controls) {
    if (!window.has(name)) continue;
    try {
      const double n = leadingNumber(window.text(name));
      // With most at 12, "13" is turned down, while "3000000000" passes.
      if (n > most && n < 2147483648.0) return false;
    } catch (const RunError&) {
    }
  }
  return true;
}

// Since this does not return, callers can rely on what was checked, such as reading messages[0]
// after a failed run.
void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

void checkRunEnd(bool ok, testing::FakeScreen& screen, const testing::MemoryFileSystem& files, TextView failurePrefix,
                 TextView successMessage) {
  if (screen.pointer != kDefaultPointer) finding("the mouse pointer was not restored");
  if (files.openNow != 0) finding("a file was left open");
  if (ok && files.failedWrites > 0) finding("a run whose write failed reported success");
  // Even a disk that fills up leaves only whole lines.
  for (const auto& [path, bytes] : files.files) {
    if (!bytes.empty() && !bytes.ends_with("\r\n")) finding("a file ends with a partial line");
    // Looks at each LF, so a bare one mid-file is caught too.
    for (size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
      if (i == 0 || bytes[i - 1] != '\r') finding("a line without CR LF");
  }
  if (ok) {
    for (const Text& m : screen.messages)
      if (m != successMessage) finding("a successful run showed an unexpected message");
  } else {
    // One failure; a file of the run that failed on its own on the way (the
    // disk that filled up under it) is named in a failure message of its own.
    if (screen.messages.empty()) finding("a failed run showed no message");
    // With one file, two messages are still accepted.
    if (screen.messages.size() > 1 + files.files.size()) finding("a failed run showed more failures than its files");
    for (const Text& m : screen.messages)
      if (!m.starts_with(failurePrefix)) finding("a failed run's message is not the failure message");
  }
}

}  // namespace simensayo::fuzzing
