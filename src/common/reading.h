#pragma once
// A field of a run read once, before the first line: its value, or the
// failure to raise where a line first uses it. A run that forms no line
// using a field never fails on it. Immutable once made, so the threads
// that make lines may share it.

#include <exception>
#include <utility>

namespace simensayo {

template <class T>
class Reading {
 public:
  Reading() = default;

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

  bool ok() const { return !error_; }
  // The value; the reading's failure, raised here.
  T get() const {
    if (error_) [[unlikely]]
      std::rethrow_exception(error_);
    return value_;
  }

 private:
  T value_{};
  std::exception_ptr error_;
};

}  // namespace simensayo
