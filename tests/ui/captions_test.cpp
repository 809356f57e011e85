// The captions by which the manual page, --help and the design files name
// each control are the words the windows show on it, and the words their
// messages name it by.

#include <QAbstractButton>
#include <QTest>

#include "design/control_captions.h"
#include "ui/field_captions.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form_visitas.h"

using namespace simensayo;
using namespace simensayo::ui;

namespace {

void checkCaptions(const QString& window, FormControls& controls) {
  for (const ControlSpec& c : controls.table().controls) {
    const QString name = QString::fromStdU16String(c.name);
    const QString caption = QString::fromStdU16String(controlCaption(window.toStdU16String(), c.name));
    if (c.kind != ControlKind::Output && caption.isEmpty()) QFAIL(qPrintable(window + " " + name + ": no caption"));
    QWidget* widget = controls.find(name);
    QVERIFY2(widget, qPrintable(name));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      // The window's Alt letter is not part of the caption.
      QString shownText = button->text();
      shownText.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
      QCOMPARE(caption, shownText);
    }
    // A message of the window names the field by the same words.
    if (!caption.isEmpty()) QCOMPARE(fieldCaption(window, name), caption);
  }
}

}  // namespace

class Captions : public QObject {
  Q_OBJECT
 private slots:
  void mainWindow() {
    Form1 f;
    checkCaptions("Form1", f.controls());
  }
  void generalModelWindow() {
    Form2 f;
    checkCaptions("Form2", f.controls());
  }
  void simulatorWindow() {
    Form3 f;
    checkCaptions("Form3", f.controls());
  }
  void trialByVisitsWindow() {
    FormVisitas f;
    checkCaptions("FormVisitas", f.controls());
  }
};

QTEST_MAIN(Captions)
#include "captions_test.moc"
