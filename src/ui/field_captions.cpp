#include "ui/field_captions.h"

#include "design/control_captions.h"
#include "ui/texts.h"

namespace simensayo::ui {

// The core's captions, which the manual page and the design files use too.
QString fieldCaption(const QString& window, const QString& control) {
  const Text caption = controlCaption(toText(window), toText(control));
  return caption.empty() ? control : toQString(caption);
}

}  // namespace simensayo::ui
