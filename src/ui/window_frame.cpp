#include "ui/window_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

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
  // A field the focus reaches comes into view, by Tab as by an Alt letter or
  // a failure's message.
  QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
    if (now && area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now, 24, 24);
  });
  return area;
}

void fitToScreen(QWidget& window, QWidget& content) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const int statusHeight = windowStatus(&window) ? windowStatus(&window)->sizeHint().height() : 0;
  const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Room for the title bar and the window manager's frame.
  QSize most(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (screen) most = screen->availableGeometry().size() - QSize(16, 48);
  // The rows that wrap take the width there is, and then the height they need.
  int width = std::min(content.sizeHint().width(), most.width());
  auto heightAt = [&](int w) {
    return (content.hasHeightForWidth() ? content.heightForWidth(w) : content.sizeHint().height()) + statusHeight;
  };
  int height = heightAt(width);
  if (height > most.height()) {
    // The vertical scroll bar takes its room from the width.
    width = std::min(width + bar, most.width());
    height = most.height();
  }
  window.resize(width, height);
}

void centreOnParent(QWidget& window) {
  QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const QRect over = parent && parent->isVisible() ? parent->frameGeometry() : free;
  // Not shown yet, the window has no frame: take the parent's.
  QSize frame = window.frameGeometry().size();
  if (!window.isVisible() && parent) frame = window.size() + parent->frameGeometry().size() - parent->size();
  QRect placed(QPoint(0, 0), frame);
  placed.moveCenter(over.center());
  // Wholly on the screen, the title bar above all.
  placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - placed.width())));
  placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - placed.height())));
  window.move(placed.topLeft());
}

void closeWithKeys(QWidget& window) {
  // One shortcut per key: two for the same key would cancel each other.
  QList<QKeySequence> keys = {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
  for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Close))
    if (!k.isEmpty() && !keys.contains(k)) keys.append(k);
  for (const QKeySequence& k : keys) {
    auto* shortcut = new QShortcut(k, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
  }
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
