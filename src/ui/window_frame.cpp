#include "ui/window_frame.h"

#include <stdexcept>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include "ui/form_controls.h"
#include "ui/window_status.h"

namespace simensayo::ui {

QScrollArea* scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("scrollArea"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(content);
  // The content's own background shows through.
  area->viewport()->setAutoFillBackground(false);
  return area;
}

void fitToScreen(QWidget& window, QWidget& content) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QSize wanted = content.sizeHint();
  const int statusHeight = windowStatus(&window) ? windowStatus(&window)->sizeHint().height() : 0;
  const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QSize size(wanted.width(), wanted.height() + statusHeight);
  if (screen) {
    // Room for the title bar and the window manager's frame.
    const QRect free = screen->availableGeometry();
    const QSize most(free.width() - 16, free.height() - 48);
    if (size.width() > most.width()) size.rheight() += bar;
    if (size.height() > most.height()) size.rwidth() += bar;
    size = size.boundedTo(most);
  }
  window.resize(size);
}

void setReadingOrder(FormControls& controls, const QStringList& names) {
  QList<QWidget*> chain;
  for (const QString& name : names) {
    QWidget* w = controls.find(name);
    if (!w) throw std::logic_error("no control for the tab order: " + name.toStdString());
    chain.append(w);
  }
  if (WindowStatus* status = windowStatus(controls.form())) {
    for (QAbstractButton* b : status->findChildren<QAbstractButton*>()) chain.append(b);
  }
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace simensayo::ui
