#pragma once
// The windows' type and system colours. Text is "MS Sans Serif" where the
// machine has it, the platform's sans-serif at the same size where not.

#include <QFont>
#include <QIcon>

class QWidget;

namespace simensayo::ui {

inline constexpr double kBaseSize = 8.25;
inline constexpr double kMediumSize = 9.75;
inline constexpr double kLargeSize = 13.5;

QFont baseFont(double points = kBaseSize, bool bold = false);

// Lettering in the highlight colour, on the window's own background.
void inHighlightColour(QWidget* w);
// The active title bar's colours: highlight background, highlighted text.
void inTitleColours(QWidget* w);
// On the tooltip background (ToolTipBase with ToolTipText lettering).
void onTooltipColour(QWidget* w);
// On the desktop colour, which Qt does not name: the palette's Mid.
void onDesktopColour(QWidget* w);

// The program's icon, a small line chart, drawn rather than loaded so that it
// needs no image plugin.
QIcon programIcon();

}  // namespace simensayo::ui
