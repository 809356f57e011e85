#pragma once
// A window as data: the table of its controls (name as the window writes it,
// kind, default) and the current texts and states of one copy of it. The Qt
// windows take their defaults from the table, the batch command starts from
// it, and the bindings read the runs' parameter records out of a state.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "common/output_fields.h"
#include "common/text.h"

namespace simensayo {

enum class ControlKind {
  Text,      // a text box the user types into
  Output,    // a disabled text box that a command writes
  CheckBox,  // state 0, 1 or 2
  Option,    // an option button: 1 selected, 0 not; one of its group at a time
};

struct ControlSpec {
  const char16_t* name;  // "txtVisita(1)"
  ControlKind kind;
  const char16_t* defaultText;  // Text and Output
  int defaultState = 0;         // CheckBox and Option
  bool visible = true;
  bool enabled = true;
};

struct WindowTable {
  const char16_t* name;  // "Form2"
  std::span<const ControlSpec> controls;
};

// The option group of a control name: "optTipusMatriu(2)" -> "optTipusMatriu".
TextView optionGroup(TextView name);

// The name of element i of a control array: ("txtVisita", 1) -> "txtVisita(1)".
Text elementName(TextView array, size_t i);

// A table's controls made of parts, in order: a window's own controls and
// the option rows that a list makes (dataFormatOptions, say).
template <size_t... N>
constexpr std::array<ControlSpec, (N + ...)> joinedControls(const std::array<ControlSpec, N>&... parts) {
  std::array<ControlSpec, (N + ...)> out{};
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return out;
}

class WindowState final : public OutputFields {
 public:
  explicit WindowState(const WindowTable& table);

  const WindowTable& table() const { return *table_; }
  const ControlSpec* find(TextView name) const;
  bool has(TextView name) const { return find(name) != nullptr; }

  // REQUIRES: the control exists (std::out_of_range otherwise).
  const Text& text(TextView name) const;
  int state(TextView name) const;
  void setText(TextView name, TextView text) override;
  // Selecting an option (1) clears the others of its group.
  void setState(TextView name, int state);

 private:
  struct Value {
    Text text;
    int state = 0;
  };
  Value& at(TextView name);
  const Value& at(TextView name) const;

  const WindowTable* table_;
  std::map<Text, Value, std::less<>> values_;
};

}  // namespace simensayo
