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
// that is smaller: rows that wrap take the screen's width, and a vertical
// scroll bar takes over where the height is short.
void fitToScreen(QWidget& window, QWidget& content);

// A window that opens over its parent window, centred on it and wholly on the
// screen, even where no window manager places it (dialogs do so by
// themselves).
void centreOnParent(QWidget& window);

// Escape and Ctrl+W (and the platform's own close keys) close the window: the
// plot and results windows, which hold nothing typed.
void closeWithKeys(QWidget& window);

// Tab goes through the named controls in this order, then to the window's
// status bar. Names that the window does not have are an error.
void setReadingOrder(FormControls& controls, const QStringList& names);

}  // namespace simensayo::ui
