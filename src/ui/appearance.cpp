/*
 * Supplies the fonts, palette colours and icon of the windows. The colour functions read the
 * application's palette when called and store the result in a palette for one widget, so they must
 * be called again after the application's palette changes. Lettering placed on a coloured or
 * tinted ground goes through readableOn, which measures with contrastRatio and, under it,
 * luminance.
 */
#include "ui/appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace simensayo::ui {
namespace {

// Relative luminance: each sRGB channel is made linear, then weighted by how bright the eye finds
// it. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// Sets both WindowText and Text, since labels and text fields take their lettering from different
// roles. Without autoFillBackground a plain child widget would not paint its Window colour.
void paint(QWidget* w, QPalette::ColorRole background, QPalette::ColorRole lettering) {
  const QPalette app = QApplication::palette();
  const QColor ground = app.color(background);
  const QColor letters = readableOn(app.color(lettering), ground, kLargeTextContrast);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ground);
  p.setColor(QPalette::WindowText, letters);
  p.setColor(QPalette::Text, letters);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

QString sansFamily() {
  // Looked up once, at the first call, which needs the QApplication to exist already; a later
  // change of the system font is not followed.
  static const QString family = [] {
    QFont wanted(QStringLiteral("MS Sans Serif"));
    // QFontInfo describes the font really in use, so exactMatch is false when Qt has substituted
    // another for the one asked for.
    if (QFontInfo(wanted).exactMatch()) return wanted.family();
    QFont sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    sans.setStyleHint(QFont::SansSerif);
    return QFontInfo(sans).family();
  }();
  return family;
}

}  // namespace

QFont baseFont(double points, bool bold) {
  QFont f(sansFamily());
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

QFont fixedPitchFont() {
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The system's fixed font can resolve to a proportional one, which would break the columns, so
  // the resolved font is tested.
  if (QFontInfo(fixed).fixedPitch()) return fixed;
  const QStringList families = QFontDatabase::families();
  for (const char* family : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Noto Mono", "FreeMono",
                             "Courier New", "Courier", "Monospace"}) {
    const QString name = QString::fromLatin1(family);
    if (!families.contains(name) || !QFontDatabase::isFixedPitch(name)) continue;
    QFont f(name);
    // pointSizeF is -1 for a font sized in pixels; 9 points stand in then.
    f.setPointSizeF(fixed.pointSizeF() > 0 ? fixed.pointSizeF() : 9);
    return f;
  }
  // Nothing suitable was found by name: the style hint and the generic family leave the choice to
  // the platform's font matching.
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFamily(QStringLiteral("monospace"));
  return fixed;
}

// Symmetric in its arguments. The 0.05 keeps the divisor above zero and sets the range: equal
// colours give 1, black with white 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& lettering, const QColor& background, double minimum) {
  if (contrastRatio(lettering, background) >= minimum) return lettering;
  // Towards white on a dark background, towards black on a light one, in
  // steps, keeping the hue as long as it can.
  const bool darkGround = luminance(background) < 0.18;
  // Around 0.18 both ends contrast about equally: 1.05 / 0.23 is 4.57 for white and 0.23 / 0.05 is
  // 4.6 for black. The end chosen therefore reaches kReadableContrast on any ground; moving the
  // threshold much would lose that.
  const QColor end = darkGround ? QColor(Qt::white) : QColor(Qt::black);
  // Each step mixes in 5% more of the end colour, and the first mix that passes is returned, so
  // the lettering changes no more than it must.
  for (int step = 1; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed = QColor::fromRgbF(float(lettering.redF() + (end.redF() - lettering.redF()) * t),
                                          float(lettering.greenF() + (end.greenF() - lettering.greenF()) * t),
                                          float(lettering.blueF() + (end.blueF() - lettering.blueF()) * t));
    if (contrastRatio(mixed, background) >= minimum) return mixed;
  }
  // Reached when even pure white or black misses the minimum, as a minimum of 7 would on a mid
  // grey; the caller gets the end colour all the same.
  return end;
}

// Only Base and Text are replaced; the other roles stay as `field` has them. The plain colours
// come from the application's palette, so marking repeatedly does not deepen the tint.
QPalette misreadFieldPalette(const QPalette& field, bool marked) {
  const QPalette app = QApplication::palette();
  QPalette p = field;
  if (!marked) {
    p.setColor(QPalette::Base, app.color(QPalette::Base));
    p.setColor(QPalette::Text, app.color(QPalette::Text));
    return p;
  }
  const QColor base = app.color(QPalette::Base);
  const QColor amber(0xff, 0xb3, 0x00);
  // Nearly half amber over a light base (a pale amber), a little less over a
  // dark one (a deep amber).
  const double share = luminance(base) < 0.18 ? 0.4 : 0.45;
  // Over a white base the share of 0.45 leaves red at 1.0 and brings green to about 0.87 and blue
  // to 0.55.
  const QColor tint = QColor::fromRgbF(float(base.redF() + (amber.redF() - base.redF()) * share),
                                       float(base.greenF() + (amber.greenF() - base.greenF()) * share),
                                       float(base.blueF() + (amber.blueF() - base.blueF()) * share));
  p.setColor(QPalette::Base, tint);
  p.setColor(QPalette::Text, readableOn(app.color(QPalette::Text), tint));
  return p;
}

void inHighlightColour(QWidget* w) {
  QPalette p = w->palette();
  // The highlight as lettering on the window's background and on the
  // tooltip colour some windows are painted with.
  const QFont f = w->font();
  // A font sized in pixels reports -1 points, so it falls under the stricter ratio whatever its
  // real size.
  const double minimum =
      f.pointSizeF() >= 18 || (f.bold() && f.pointSizeF() >= kLargeSize) ? kLargeTextContrast : kReadableContrast;
  const QPalette app = QApplication::palette();
  // The tooltip pass runs on the result of the window pass, so the tooltip colour has the last
  // word where the two grounds pull different ways.
  const QColor c = readableOn(readableOn(app.color(QPalette::Highlight), app.color(QPalette::Window), minimum),
                              app.color(QPalette::ToolTipBase), minimum);
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

void inTitleColours(QWidget* w) { paint(w, QPalette::Highlight, QPalette::HighlightedText); }
void onTooltipColour(QWidget* w) { paint(w, QPalette::ToolTipBase, QPalette::ToolTipText); }
void onDesktopColour(QWidget* w) { paint(w, QPalette::Mid, QPalette::WindowText); }

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 64 by 64 grid; at size 16 the factor is 0.25 and a pen 4 wide
    // becomes one pixel.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf1, 0xe4));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 3));
    p.drawLine(QPointF(12, 10), QPointF(12, 52));
    p.drawLine(QPointF(12, 52), QPointF(56, 52));
    // y grows downwards, so both lines rise: a by 24 units (40 to 16), b by 8 (44 to 36).
    QPainterPath a, b;
    a.moveTo(14, 40);
    a.lineTo(26, 34);
    a.lineTo(38, 26);
    a.lineTo(52, 16);
    b.moveTo(14, 44);
    b.lineTo(26, 42);
    b.lineTo(38, 38);
    b.lineTo(52, 36);
    // The panel's brush is still set, and drawPath would fill the area between each open line and
    // its closing chord with it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(a);
    p.setPen(QPen(QColor(0xc8, 0x3c, 0x28), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(b);
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace simensayo::ui
