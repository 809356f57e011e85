#pragma once
// A failure of a run: its kind and a Spanish description. Raised anywhere in
// the core, caught once by the run's trap, which reports it on the screen.

#include <exception>
#include <string>
#include <utility>

#include "common/text.h"

namespace simensayo {

enum class ErrorKind {
  Overflow,
  TypeMismatch,
  InvalidArgument,
  SubscriptOutOfRange,
  DivisionByZero,
  OutOfMemory,
  BadFileName,
  PathNotFound,
  PathFileAccess,
  PermissionDenied,
  DiskFull,
  DeviceIO,
  Interrupted,
};

// The standard Spanish wording of a kind ("Desbordamiento", ...).
TextView describe(ErrorKind kind);

class RunError : public std::exception {
 public:
  // detail, when given, says what in particular went wrong; it follows the
  // kind's wording after a colon.
  explicit RunError(ErrorKind kind, Text detail = {});

  ErrorKind kind() const { return kind_; }
  const Text& description() const { return description_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

  // The control whose text could not be read ("txtSdv(1)"), when the failure
  // comes from reading one field; empty otherwise. The description and the
  // message stay the same either way: a window uses it to name and focus the
  // field.
  const Text& control() const { return control_; }
  RunError& inControl(Text control) {
    control_ = std::move(control);
    return *this;
  }
  // The same, for a failure of reading the text of control: the conversion
  // that failed knows no field, so the description names control too, after
  // the kind's wording ("No coinciden los tipos: txtSdv(1): 'abc' no es un
  // número", "Desbordamiento: Mu: el texto tiene ..."), unless it names it
  // already. A window that shows the field's caption leaves the name out
  // (ui/qt_screen).
  RunError& readFrom(Text control);

 private:
  ErrorKind kind_;
  Text description_;
  std::string utf8_;
  Text control_;
};

[[noreturn]] void fail(ErrorKind kind, Text detail = {});

}  // namespace simensayo
