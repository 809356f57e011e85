/*
 * Sets one control from a CONTROL=TEXT pair, or explains in Spanish why it cannot be set.
 * assignControl looks the name up in the window's table, checks the text against the control's
 * kind and only then changes the state, so a refused pair leaves the window as it was. A name that
 * is not found goes to unknownControlMessage, which answers with the index range of its array or,
 * failing that, with the nearest name by edit distance.
 */
#include "design/control_assignment.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "design/control_captions.h"

namespace simensayo {
namespace {

// Folds A to Z only; other characters compare as they are.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The edit distance of two names, letters compared without case.
size_t distance(TextView a, TextView b) {
  // One row of the edit table is enough: before row i is computed, row[j] still holds the cost for
  // the first i - 1 letters of a.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // Deletion, insertion and substitution in that order. diagonal is the previous row's value
      // at j - 1, which row[j - 1] no longer holds because this pass has overwritten it.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Without a parenthesis find gives npos and the whole name comes back, so an equal length marks a
// plain control.
TextView arrayName(TextView control) { return control.substr(0, control.find(u'(')); }

}  // namespace

std::string unknownControlMessage(const WindowState& window, TextView control) {
  const WindowTable& table = window.table();
  std::string out = "la ventana " + toUtf8(table.name) + " no tiene el control '" + toUtf8(control) + "'";
  // An element beyond its array says which elements there are.
  if (const TextView array = arrayName(control); array.size() < control.size()) {
    // Crossed start values: first stays above last when the table has no element of that array.
    long first = LONG_MAX, last = LONG_MIN;
    for (const ControlSpec& c : table.controls) {
      const TextView name(c.name);
      if (arrayName(name).size() == name.size() || arrayName(name) != array) continue;
      long i = 0;
      // Drops the name, "(" and ")": "txtVisita(12)" leaves "12", hence 12. Names in the table
      // must hold digits only there.
      for (char16_t ch : name.substr(array.size() + 1, name.size() - array.size() - 2)) i = i * 10 + (ch - u'0');
      first = std::min(first, i);
      last = std::max(last, i);
    }
    if (first <= last)
      return out + " (" + toUtf8(array) + " va de " + std::to_string(first) + " a " + std::to_string(last) + ")";
  }
  // A name one or two letters from a control's is likely that control mistyped.
  const ControlSpec* nearest = nullptr;
  // Admits distances 0 to 2; on a tie the strict comparison keeps the control that comes first in
  // the table.
  size_t best = 3;
  for (const ControlSpec& c : table.controls)
    if (const size_t d = distance(control, c.name); d < best) best = d, nearest = &c;
  if (!nearest) return out;
  out += "; ¿quería decir '" + toUtf8(nearest->name) + "'";
  if (const Text caption = controlCaption(table.name, nearest->name); !caption.empty())
    out += " («" + toUtf8(caption) + "»)";
  return out + "?";
}

std::string assignControl(WindowState& window, TextView control, TextView text) {
  const ControlSpec* info = window.find(control);
  if (!info) return unknownControlMessage(window, control);
  if (info->kind == ControlKind::CheckBox || info->kind == ControlKind::Option) {
    const int highest = info->kind == ControlKind::CheckBox ? 2 : 1;
    // Exactly one character is accepted, so an empty text and "01" are both refused before the
    // subtraction below.
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'0' + highest)
      return toUtf8(control) + (info->kind == ControlKind::CheckBox ? " es una casilla: admite 0, 1 o 2"
                                                                    : " es una opción: admite 0 o 1");
    window.setState(control, text[0] - u'0');
    return {};
  }
  window.setText(control, text);
  return {};
}

}  // namespace simensayo
