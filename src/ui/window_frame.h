#pragma once
// What every window puts around its regions: scroll bars when the screen is
// smaller than the window's content, a size that fits the screen, the status
// bar, and a tab order that follows the reading order.

#include <QStringList>

class QScrollArea;
class QWidget;

namespace simensayo::ui {

class FormControls;

// content inside a frameless scroll area that scrolls only where the window
// is smaller than what content needs.
QScrollArea* scrolled(QWidget* content);

// The window at the size its content asks for, or the screen's free area where
// that is smaller (the scroll bars then take over).
void fitToScreen(QWidget& window, QWidget& content);

// Tab goes through the named controls in this order, then to the window's
// status bar. Names that the window does not have are an error.
void setReadingOrder(FormControls& controls, const QStringList& names);

}  // namespace simensayo::ui
