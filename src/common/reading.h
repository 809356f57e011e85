#pragma once
// A field of a run read once, before the first line: its value, or the
// failure to raise where a line first uses it. A run that forms no line
// using a field never fails on it. Immutable once made, so the threads
// that make lines may share it.
// A failure of reading one field names the field's control (RunError's
// control()), so that a window can point at it, and its description names
// the control too (RunError::readFrom), so that a message printed alone says
// which field it was.
// A reading also records the fields it read and how (fields()): the notes
// of what a run reads its fields as are made from them (src/notes).

#include <exception>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "common/run_error.h"
#include "common/text.h"

namespace simensayo {

// A text of the run and the control it was typed in ("txtSdv(1)"; empty: a
// text of no field). Borrows both for the call it is passed to.
struct FieldText {
  FieldText(TextView text, TextView control = {}) : text(text), control(control) {}
  FieldText(const char16_t* text) : text(text) {}
  TextView text, control;
};

// read(), where a RunError it raises names control unless it names a field
// already (a reading inside the reading): control() and the description
// (RunError::readFrom). control is copied on failure only.
// It changes the failure in flight, so read() must not rethrow a failure that
// other threads share (a Reading's get() of no field).
template <class F>
decltype(auto) readingField(TextView control, F&& read) {
  try {
    return std::forward<F>(read)();
  } catch (RunError& e) {
    if (e.control().empty()) e.readFrom(Text(control));
    throw;
  }
}

// Fails as fail() does, naming control: a field whose value the run cannot
// take (the description names it too, RunError::readFrom).
[[noreturn]] inline void failInField(TextView control, ErrorKind kind, Text detail = {}) {
  throw RunError(kind, std::move(detail)).readFrom(Text(control));
}

// How a run reads a number out of a field's text.
enum class NumberReading {
  Tolerant,       // mValorNumeric: a comma is the decimal separator
  LeadingNumber,  // the number at the start, a point the decimal separator
  Regional,       // the whole text under the regional separators
  // The same without a group separator, a ';'-separated list item by item
  // (the trial by visits): a text is read as typed or refused.
  RegionalStrict,
};

// What a count does with the value read: nothing, or 16- or 32-bit rounding.
enum class Rounding { None, Whole16, Whole32 };

// One field a reading reads, and how.
struct FieldRead {
  FieldRead(Text control, NumberReading reading = NumberReading::Tolerant, Rounding rounding = Rounding::None,
            Text use = {})
      : control(std::move(control)), reading(reading), rounding(rounding), use(std::move(use)) {}
  FieldRead(const char16_t* control) : FieldRead(Text(control)) {}

  Text control;  // "txtSdv(0)"
  NumberReading reading;
  Rounding rounding;
  // Where the reading is used, for a field a run reads in two ways ("en el
  // grupo 1"); empty for a field read once.
  Text use;

  bool operator==(const FieldRead&) const = default;
};

template <class T>
class Reading {
 public:
  Reading() = default;

  // The value convert() gives from the texts of fields, or the failure it
  // throws; the reading records the fields. The failure of a reading of one
  // field names it; convert names the field of a failure of several itself
  // (readingField).
  template <class F>
  static Reading reading(std::initializer_list<FieldRead> fields, F&& convert) {
    Reading r =
        fields.size() == 1 ? of(fields.begin()->control, std::forward<F>(convert)) : of(std::forward<F>(convert));
    r.fields_.assign(fields.begin(), fields.end());
    return r;
  }

  // The value convert() gives, or the failure it throws.
  template <class F>
  static Reading of(F&& convert) {
    Reading r;
    try {
      r.value_ = std::forward<F>(convert)();
    } catch (...) {
      r.error_ = std::current_exception();
    }
    return r;
  }

  // The same for the text of control: its failure names control.
  template <class F>
  static Reading of(TextView control, F&& convert) {
    return of([&]() -> T { return readingField(control, convert); });
  }

  bool ok() const { return !error_; }
  // The fields read, and how; empty for a value of no field.
  std::span<const FieldRead> fields() const { return fields_; }
  // The value; the reading's failure, raised here. Cheap enough for every
  // line: the failure's path is out of line.
  T get() const {
    if (error_) [[unlikely]]
      rethrow();
    return value_;
  }

 private:
  [[noreturn, gnu::noinline]] void rethrow() const { std::rethrow_exception(error_); }

  T value_{};
  std::exception_ptr error_;
  std::vector<FieldRead> fields_;
};

// The failures of reading that a run's texts make certain before its first
// lines are whole (a count that cannot be read, a field the first patient's
// lines read): a run that fails on one of them fails before it writes a
// byte, so it leaves its files as they were. A failure of the draws (a
// normal value beyond the range) is never one of them: it names no field.
class CertainFailures {
 public:
  // Keeps the failure read() raises, if any; whether it raised one.
  template <class F>
  bool check(F&& read) {
    try {
      std::forward<F>(read)();
      return true;
    } catch (const RunError& e) {
      failures_.push_back(e);
      return false;
    }
  }
  bool empty() const { return failures_.empty(); }
  // Whether e is one of them (the same kind, description and field).
  bool holds(const RunError& e) const {
    for (const RunError& f : failures_)
      if (f.kind() == e.kind() && f.description() == e.description() && f.control() == e.control()) return true;
    return false;
  }

 private:
  std::vector<RunError> failures_;
};

}  // namespace simensayo
