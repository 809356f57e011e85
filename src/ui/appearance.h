#pragma once
// The windows' type and system colours. Text is "MS Sans Serif" where the
// machine has it, the platform's sans-serif at the same size where not.
// Colours come from the application's palette, light, dark or high-contrast
// alike; where a pair of them would be hard to read (the highlight as
// lettering on a dark window) the lettering is made lighter or darker until
// it reads.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>

class QWidget;

namespace simensayo::ui {

inline constexpr double kBaseSize = 8.25;
inline constexpr double kMediumSize = 9.75;
inline constexpr double kLargeSize = 13.5;

QFont baseFont(double points = kBaseSize, bool bold = false);
// A font whose letters are all as wide, for text laid out in columns: the
// desktop's fixed font when it is one, else the first monospace family the
// machine has.
QFont fixedPitchFont();

// Lettering in the highlight colour, on the window's own background (set the
// widget's font first: large bold headings need less contrast).
void inHighlightColour(QWidget* w);
// The active title bar's colours: highlight background, highlighted text.
void inTitleColours(QWidget* w);
// On the tooltip background (ToolTipBase with ToolTipText lettering).
void onTooltipColour(QWidget* w);
// On the desktop colour, which Qt does not name: the palette's Mid.
void onDesktopColour(QWidget* w);

// The contrast ratio of two colours (1 to 21), as accessibility guidelines
// measure it; 4.5 is enough for ordinary text.
double contrastRatio(const QColor& a, const QColor& b);
inline constexpr double kReadableContrast = 4.5;
// Enough for large or bold headings, and the least a system colour pair
// (the title bar's) is trusted with.
inline constexpr double kLargeTextContrast = 3.0;
// The colour itself where it reads on the background, else the nearest
// lighter or darker shade of it that does.
QColor readableOn(const QColor& lettering, const QColor& background, double minimum = kReadableContrast);

// A number field whose text the readings would take differently: its
// background tinted amber (a pale one on light palettes, a deep one on dark
// ones) and its text in a colour that reads on the tint. `field` is the
// field's own palette; marked false gives its plain colours back.
QPalette misreadFieldPalette(const QPalette& field, bool marked = true);

// The program's icon, a small line chart, drawn rather than loaded so that it
// needs no image plugin.
QIcon programIcon();

}  // namespace simensayo::ui
