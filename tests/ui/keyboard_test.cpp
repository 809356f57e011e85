// The windows from the keyboard: Enter runs each window's own run (its
// default button) and presses a button that has the focus; Escape closes a
// parameter window without losing what was typed; the Alt letters are unique
// in each window and reach their fields; Escape and Ctrl+W close the plot.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

#include "ui/file_fields.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/mnemonics.h"
#include "ui/plot_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

namespace {

// Runs `act` on the modal window that `open` shows, once it is up and active.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
  bool acted = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    QVERIFY(QTest::qWaitForWindowActive(modal));
    acted = true;
    act(modal);
  });
  open();
  QVERIFY(acted);
}

// A key as the window system delivers it: to the window, for its focus.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(window->window()->windowHandle(), key, modifiers);
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

  QStringList shown_;
  QString startFolder_;

 private slots:
  void initTestCase() {
    machine().setRegional(RegionalSettings::withDecimal(u','));
    startFolder_ = programSettings().workingFolder();
  }
  void init() {
    shown_.clear();
    setMessageHandler([this](const QString& text) { shown_.append(text); });
  }
  void cleanup() {
    setMessageHandler({});
    programSettings().setWorkingFolder(startFolder_);
  }

  // Each window's run is its default button: Enter in a field runs it.
  // Escape then closes a dialog, or does nothing in the main window, and what
  // was typed is there at the next opening.
  void enterRunsTheWindowsOwnRunAndEscapeKeepsTheTexts_data() {
    QTest::addColumn<QString>("opener");  // empty: the main window itself
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("ran");  // the start of the status bar's or the box's message
    QTest::newRow("Form1") << ""
                           << "Command2"
                           << "Escrito ";
    QTest::newRow("Form2") << "cmdMoeloGeneral"
                           << "Command2"
                           << "Escrito ";
    QTest::newRow("Form3") << "cmdSimulador"
                           << "cmdScripts"
                           << "Se ha generado correctamente el proceso";
  }
  void enterRunsTheWindowsOwnRunAndEscapeKeepsTheTexts() {
    QFETCH(QString, opener);
    QFETCH(QString, run);
    QFETCH(QString, ran);
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto drive = [&](QWidget* w) {
      QList<QPushButton*> defaults;
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isDefault()) defaults.append(b);
      QCOMPARE(defaults.size(), qsizetype(1));
      QCOMPARE(defaults[0]->objectName(), run);
      auto* field = child<QLineEdit>(w, "txtNumReplicas");
      field->setFocus();
      field->setText("1");
      press(w, Qt::Key_Return);
      const QString said = shown_.isEmpty() ? windowStatus(w)->currentMessage() : shown_.first();
      QVERIFY2(said.startsWith(ran), qPrintable(said));
      press(w, Qt::Key_Escape);
    };
    if (opener.isEmpty()) {
      drive(&main);
      QVERIFY(main.isVisible());
      QCOMPARE(child<QLineEdit>(&main, "txtNumReplicas")->text(), "1");
      return;
    }
    whileModal([&] { click(&main, opener); }, drive);
    QVERIFY(!QApplication::activeModalWidget());
    whileModal([&] { click(&main, opener); },
               [](QWidget* w) {
                 QCOMPARE(child<QLineEdit>(w, "txtNumReplicas")->text(), "1");
                 w->close();
               });
  }

  // A button that has the focus is the one Enter presses.
  void enterPressesTheButtonThatHasTheFocus() {
    Form2 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    int asked = 0;
    setFileChooser([&](const FileRequest&) {
      ++asked;
      return QString();
    });
    child<QPushButton>(&f, "cmdExaminarBaseDatos")->setFocus();
    press(&f, Qt::Key_Return);
    setFileChooser({});
    QCOMPARE(asked, 1);
    QVERIFY(windowStatus(&f)->currentMessage().isEmpty());  // no run
  }

  void altLettersAreUniqueInEachWindow_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("Form1") << "Form1";
    QTest::newRow("Form2") << "Form2";
    QTest::newRow("Form3") << "Form3";
  }
  void altLettersAreUniqueInEachWindow() {
    QFETCH(QString, window);
    std::unique_ptr<QWidget> w(makeWindow(window));
    std::map<QChar, QString> taken;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      QString text;
      auto* label = qobject_cast<QLabel*>(c);
      if (label) text = label->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
      else continue;
      const QChar letter = mnemonicOf(text);
      // Hidden controls keep none: they would take a letter for nothing.
      if (!c->isVisibleTo(w.get()) && !c->parentWidget()->inherits("QStatusBar")) {
        QVERIFY2(letter.isNull(), qPrintable(c->objectName()));
        continue;
      }
      if (letter.isNull()) continue;
      QVERIFY2(!taken.count(letter),
               qPrintable(QString("%1 and %2 share Alt+%3").arg(taken[letter], c->objectName(), QString(letter))));
      taken[letter] = c->objectName();
      if (label) QVERIFY2(label->buddy(), qPrintable(c->objectName()));
    }
    for (const char* command : {"Command1", "Command2", "Command3", "cmdPotencia", "cmdScripts", "cmdMoeloGeneral",
                                "cmdSimulador", "cmdRestablecer"}) {
      auto* b = w->findChild<QPushButton*>(command);
      if (b) QVERIFY2(!mnemonicOf(b->text()).isNull(), command);
    }
  }

  // A caption's letter puts the focus in its field; an option's selects it.
  void altLettersReachTheirFields_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused");
    QTest::newRow("Form1 replicates") << "Form1" << int(Qt::Key_R) << "txtNumReplicas";
    QTest::newRow("Form1 matrix column 2") << "Form1" << int(Qt::Key_2) << "txtCov(2)";
    QTest::newRow("Form2 level") << "Form2" << int(Qt::Key_N) << "txtNivel";
    QTest::newRow("Form2 visits") << "Form2" << int(Qt::Key_V) << "txtNumVisitas";
    QTest::newRow("Form2 alfa") << "Form2" << int(Qt::Key_G) << "Mu";
    QTest::newRow("Form3 groups") << "Form3" << int(Qt::Key_T) << "txtNumGrupos";
    QTest::newRow("Form3 text format") << "Form3" << int(Qt::Key_X) << "optFormato(1)";
  }
  void altLettersReachTheirFields() {
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(QString, focused);
    std::unique_ptr<QWidget> w(makeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    if (auto* option = w->findChild<QRadioButton*>(focused)) {
      w->findChild<QRadioButton*>("optFormato(2)")->setChecked(true);
      press(w.get(), Qt::Key(key), Qt::AltModifier);
      QTRY_VERIFY(option->isChecked());
      return;
    }
    press(w.get(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w.get(), focused));
  }

  void escapeAndCtrlWCloseThePlot_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
  }
  void escapeAndCtrlWCloseThePlot() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QTemporaryDir dir;
    Form2 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    setField(&f, "txtBaseDatos", dir.filePath("d.txt"));
    click(&f, "Command2");
    QPointer<PlotWindow> plot = windowStatus(&f)->showPlot();
    // The offscreen platform activates the windows in its own order.
    plot->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), plot.data());
    press(plot, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!plot || !plot->isVisible());
    QVERIFY(f.isVisible());
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
