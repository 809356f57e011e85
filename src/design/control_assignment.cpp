/*
 * Checks the value against the kind of control before storing it, so a returned message means the
 * window is unchanged. Looking the name up first avoids the exception the setters throw for an
 * unknown one.
 */
#include "design/control_assignment.h"

namespace simensayo {

std::string assignControl(WindowState& window, TextView control, TextView text) {
  const ControlSpec* info = window.find(control);
  if (!info) return "la ventana " + toUtf8(window.table().name) + " no tiene el control '" + toUtf8(control) + "'";
  if (info->kind == ControlKind::CheckBox || info->kind == ControlKind::Option) {
    const int highest = info->kind == ControlKind::CheckBox ? 2 : 1;
    // The size test comes first, so text[0] is not read from an empty text; "02" is refused too.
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
