#include "ui/appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

namespace simensayo::ui {
namespace {

void paint(QWidget* w, QPalette::ColorRole background, QPalette::ColorRole lettering) {
  const QPalette app = QApplication::palette();
  QPalette p = w->palette();
  p.setColor(QPalette::Window, app.color(background));
  p.setColor(QPalette::WindowText, app.color(lettering));
  p.setColor(QPalette::Text, app.color(lettering));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

QString sansFamily() {
  static const QString family = [] {
    QFont wanted(QStringLiteral("MS Sans Serif"));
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

void inHighlightColour(QWidget* w) {
  QPalette p = w->palette();
  const QColor c = QApplication::palette().color(QPalette::Highlight);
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
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf1, 0xe4));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 3));
    p.drawLine(QPointF(12, 10), QPointF(12, 52));
    p.drawLine(QPointF(12, 52), QPointF(56, 52));
    QPainterPath a, b;
    a.moveTo(14, 40); a.lineTo(26, 34); a.lineTo(38, 26); a.lineTo(52, 16);
    b.moveTo(14, 44); b.lineTo(26, 42); b.lineTo(38, 38); b.lineTo(52, 36);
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
