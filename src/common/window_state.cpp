/*
 * Holds the current text and state of each control, keyed by name and filled from the table's
 * defaults. The table stays the source for a control's kind and group, which setState consults,
 * while at() finds the changing values. The state keeps a pointer to the table, so the table must
 * outlive it.
 */
#include "common/window_state.h"

#include <stdexcept>
#include <string>

namespace simensayo {

TextView optionGroup(TextView name) {
  size_t bracket = name.find(u'(');
  return bracket == TextView::npos ? name : name.substr(0, bracket);
}

Text elementName(TextView array, size_t i) {
  std::string index = std::to_string(i);
  return Text(array) + u"(" + Text(index.begin(), index.end()) + u")";
}

WindowState::WindowState(const WindowTable& table) : table_(&table) {
  for (const ControlSpec& c : table.controls) {
    Value v;
    if (c.kind == ControlKind::Text || c.kind == ControlKind::Output) v.text = c.defaultText;
    v.state = c.defaultState;
    values_.emplace(Text(c.name), std::move(v));
  }
}

const ControlSpec* WindowState::find(TextView name) const {
  for (const ControlSpec& c : table_->controls)
    if (name == c.name) return &c;
  return nullptr;
}

// Throws instead of inserting, so a misspelt name cannot add a control that the table lacks.
WindowState::Value& WindowState::at(TextView name) {
  auto it = values_.find(name);
  if (it == values_.end()) throw std::out_of_range("no such control: " + toUtf8(name));
  return it->second;
}

const WindowState::Value& WindowState::at(TextView name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw std::out_of_range("no such control: " + toUtf8(name));
  return it->second;
}

const Text& WindowState::text(TextView name) const { return at(name).text; }
int WindowState::state(TextView name) const { return at(name).state; }

void WindowState::setText(TextView name, TextView text) { at(name).text = Text(text); }

void WindowState::setState(TextView name, int state) {
  Value& v = at(name);
  const ControlSpec* info = find(name);
  if (info && info->kind == ControlKind::Option && state == 1) {
    // The selected option is cleared along with its group and gets its 1 back below, so that
    // assignment must come last. Setting an option to 0 skips this and can leave the group with
    // none selected.
    TextView group = optionGroup(name);
    for (const ControlSpec& c : table_->controls)
      if (c.kind == ControlKind::Option && optionGroup(c.name) == group) at(c.name).state = 0;
  }
  v.state = state;
}

}  // namespace simensayo
