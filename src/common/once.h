#pragma once
// A conversion made the first time a run needs it. The texts cannot change
// during a run, so the first reading stands for every later one, and a
// reading that fails stops the run where it is first needed.

#include <optional>

namespace simensayo {

template <class T>
class Once {
 public:
  template <class F>
  T get(F&& convert) {
    if (!value_) value_.emplace(convert());
    return *value_;
  }

 private:
  std::optional<T> value_;
};

}  // namespace simensayo
