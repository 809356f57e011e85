#pragma once
// Driving the windows from a test: making one by name, finding its controls,
// typing into a field, clicking a button, answering a message box.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form_visitas.h"

namespace simensayo::ui::testing {

inline QWidget* makeWindow(const QString& which) {
  if (which == "Form1") return new Form1;
  if (which == "Form2") return new Form2;
  if (which == "FormVisitas") return new FormVisitas;
  return new Form3;
}

template <class W>
W* child(QWidget* form, const QString& name) {
  W* w = form->findChild<W*>(name);
  if (!w) qFatal("no control %s in %s", qPrintable(name), qPrintable(form->objectName()));
  return w;
}

inline void setField(QWidget* form, const QString& name, const QString& text) {
  child<QLineEdit>(form, name)->setText(text);
}

inline void click(QWidget* form, const QString& name) {
  QTest::mouseClick(child<QAbstractButton>(form, name), Qt::LeftButton);
}

// Calls act on the message box once one is up: a run shows its box from
// inside the run, later than the next turn of the event loop.
inline void whenMessageBox(const std::function<void(QMessageBox*)>& act) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll->stop();
    poll->deleteLater();
    act(box);
  });
  poll->start();
}

}  // namespace simensayo::ui::testing
