// The windows from the keyboard: Enter runs each window's own run (its
// default button) and presses a button that has the focus; Escape closes a
// parameter window without losing what was typed; the Alt letters are unique
// in each window and reach their fields; Escape and Ctrl+W close the plot.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <stdexcept>

#include "ui/file_fields.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/keyboard_order.h"
#include "ui/mnemonics.h"
#include "ui/plot_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/texts.h"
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

FormControls& controlsOf(QWidget* w) {
  if (auto* f = dynamic_cast<Form1*>(w)) return f->controls();
  if (auto* f = dynamic_cast<Form2*>(w)) return f->controls();
  if (auto* f = dynamic_cast<FormVisitas*>(w)) return f->controls();
  return dynamic_cast<Form3*>(w)->controls();
}

// The widgets Tab meets from `start` until it comes back to it.
QList<QWidget*> tabWalk(QWidget* window, QWidget* start) {
  start->setFocus(Qt::TabFocusReason);
  QList<QWidget*> met = {start};
  for (int i = 0; i < 1000; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (!now || now == start || !window->isAncestorOf(now)) break;
    met << now;
  }
  return met;
}

bool hasCaptionLabel(QWidget* window, QWidget* control) {
  for (QLabel* l : window->findChildren<QLabel*>())
    if (l->buddy() == control && !withoutMnemonic(l->text()).trimmed().isEmpty()) return true;
  return false;
}

// Whether an element of the array a control belongs to ("txtVisita(3)" ->
// "txtVisita") has a caption: the column's, over its first row.
bool arrayHasCaption(QWidget* window, const QString& name) {
  const qsizetype open = name.indexOf(u'(');
  if (open < 0) return false;
  for (int k = 0; k < 12; ++k)
    if (auto* w = window->findChild<QWidget*>(QString("%1(%2)").arg(name.left(open)).arg(k)))
      if (hasCaptionLabel(window, w)) return true;
  return false;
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
    QTest::newRow("FormVisitas") << "cmdVisitas"
                                 << "Command2"
                                 << "Escrito ";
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
    QTest::newRow("FormVisitas") << "FormVisitas";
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
      // Hidden controls keep none: they would take a letter for nothing;
      // but the status bar's buttons and "Usar", which a run shows.
      if (!c->isVisibleTo(w.get()) && !c->parentWidget()->inherits("QStatusBar") &&
          c->objectName() != "cmdUsarSemilla") {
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

  // Every control of the window's table that a user can change has a
  // caption (its own text, a label naming it as a buddy, or its column's
  // caption over the first of its array) and a Tab stop, once; an option
  // group is one stop, on its chosen option.
  void everyControlOfTheTableHasACaptionAndATabStop_data() { altLettersAreUniqueInEachWindow_data(); }
  void everyControlOfTheTableHasACaptionAndATabStop() {
    QFETCH(QString, window);
    std::unique_ptr<QWidget> w(makeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    FormControls& c = controlsOf(w.get());
    QWidget* first = nullptr;
    for (const ControlSpec& control : c.table().controls)
      if (QWidget* x = c.find(toQString(control.name)); x && x->isEnabled() && x->isVisibleTo(w.get())) {
        first = x;
        break;
      }
    QVERIFY(first);
    const QList<QWidget*> met = tabWalk(w.get(), first);
    for (const ControlSpec& control : c.table().controls) {
      const QString name = toQString(control.name);
      QWidget* x = c.find(name);
      QVERIFY2(x, qPrintable(name));
      // Fields the runs write, and controls the window hides or disables
      // (the correlations of the simulator's window) are not stops.
      if (control.kind == ControlKind::Output || !x->isVisibleTo(w.get()) || !x->isEnabled()) continue;
      QVERIFY2(met.count(x) <= 1, qPrintable(name + " is met twice"));
      if (auto* option = qobject_cast<QRadioButton*>(x)) {
        qsizetype stops = 0;
        for (QAbstractButton* b : option->group()->buttons()) stops += met.count(b);
        QVERIFY2(stops == 1, qPrintable(name + ": its group is no single Tab stop"));
        QVERIFY2(met.count(x) == (option->isChecked() ? 1 : 0), qPrintable(name));
      } else {
        QVERIFY2(met.count(x) == 1, qPrintable(name + " has no Tab stop"));
      }
      bool captioned = false;
      if (auto* b = qobject_cast<QAbstractButton*>(x)) captioned = !withoutMnemonic(b->text()).trimmed().isEmpty();
      captioned = captioned || hasCaptionLabel(w.get(), x);
      if (auto* option = qobject_cast<QRadioButton*>(x))
        for (QAbstractButton* b : option->group()->buttons()) captioned = captioned || hasCaptionLabel(w.get(), b);
      captioned = captioned || arrayHasCaption(w.get(), name);
      QVERIFY2(captioned, qPrintable(name + " has no caption"));
    }
  }

  // A control of the table left out of the window's stops is refused as
  // the window is made, so that no window ships without it.
  void aControlLeftOutOfTheStopsIsRefused() {
    static const ControlSpec controls[] = {{u"txtUno", ControlKind::Text, u"1"},
                                           {u"txtDos", ControlKind::Text, u"2"},
                                           {u"txtSalida", ControlKind::Output, u""}};
    static const WindowTable table{u"Prueba", controls};
    QWidget form;
    FormControls c(form, table);
    c.label("lblUno", "Uno");
    c.text("txtUno");
    c.text("txtDos");
    c.text("txtSalida");
    QVERIFY_THROWS_EXCEPTION(std::logic_error, arrangeKeyboard(c, {{"txtUno", "lblUno"}}));
    arrangeKeyboard(c, {{"txtUno", "lblUno"}, {"txtDos"}});
    QCOMPARE(child<QLabel>(&form, "lblUno")->buddy(), c.find("txtUno"));
  }

  // Each option group is one Tab stop, focused on the option chosen, whichever
  // it is: Space there keeps the choice.
  void eachOptionGroupIsOneTabStopOnItsChosenOption_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("group");
    for (const char* window : {"Form1", "Form2", "Form3", "FormVisitas"}) {
      std::unique_ptr<QWidget> w(makeWindow(window));
      QStringList groups;
      for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
        const QString g = r->objectName().section(u'(', 0, 0);
        if (!groups.contains(g) && r->isVisibleTo(w.get())) groups << g;
      }
      for (const QString& g : groups) QTest::addRow("%s %s", window, qPrintable(g)) << window << g;
    }
  }
  void eachOptionGroupIsOneTabStopOnItsChosenOption() {
    QFETCH(QString, window);
    QFETCH(QString, group);
    std::unique_ptr<QWidget> w(makeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QList<QRadioButton*> options;
    for (int k = 1; k < 10; ++k)
      if (auto* o = w->findChild<QRadioButton*>(QString("%1(%2)").arg(group).arg(k))) options << o;
    QVERIFY(options.size() >= 2);
    QWidget* start = child<QWidget>(w.get(), "txtNumReplicas");
    for (QRadioButton* chosen : options) {
      chosen->click();
      const QList<QWidget*> met = tabWalk(w.get(), start);
      for (QRadioButton* o : options) QCOMPARE(met.count(o), o == chosen ? qsizetype(1) : qsizetype(0));
      // Space on the stop keeps what was chosen.
      chosen->setFocus(Qt::TabFocusReason);
      QTest::keyClick(chosen, Qt::Key_Space);
      QVERIFY(chosen->isChecked());
    }
  }

  // An Alt letter brings its field into view where the window scrolls (a
  // screen 1024 pixels wide shows the level under the fold).
  void anAltLetterScrollsItsFieldIntoView() {
    Form2 f;
    f.resize(900, 400);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* area = child<QScrollArea>(&f, "scrollArea");
    for (const char* field : {"txtNivel", "txtNumVisitas", "txtNumCasos", "txtPotenciaObjetivo"}) {
      auto* label = [&]() -> QLabel* {
        for (QLabel* l : f.findChildren<QLabel*>())
          if (l->buddy() && l->buddy()->objectName() == field) return l;
        return nullptr;
      }();
      QVERIFY2(label, field);
      const QChar letter = mnemonicOf(label->text());
      QVERIFY2(!letter.isNull(), field);
      press(&f, Qt::Key(QKeySequence(QString(letter.toUpper()))[0].key()), Qt::AltModifier);
      QWidget* focused = QApplication::focusWidget();
      QCOMPARE(focused->objectName(), QString(field));
      const QRect shown(focused->mapTo(area->viewport(), QPoint(0, 0)), focused->size());
      QVERIFY2(area->viewport()->rect().contains(shown), field);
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
    QTest::newRow("Form2 alfa") << "Form2" << int(Qt::Key_L) << "Mu";
    QTest::newRow("Form2 seed") << "Form2" << int(Qt::Key_I) << "txtSemilla";
    QTest::newRow("Form2 sizes") << "Form2" << int(Qt::Key_G) << "txtTamanos";
    QTest::newRow("Form2 target") << "Form2" << int(Qt::Key_J) << "txtPotenciaObjetivo";
    QTest::newRow("Form2 MCAR") << "Form2" << int(Qt::Key_Z) << "optMecanismo(1)";
    QTest::newRow("Form2 Kenward-Roger") << "Form2" << int(Qt::Key_K) << "optGradosLibertad(3)";
    QTest::newRow("Form1 seed") << "Form1" << int(Qt::Key_L) << "txtSemilla";
    QTest::newRow("Form3 seed") << "Form3" << int(Qt::Key_I) << "txtSemilla";
    QTest::newRow("Form3 groups") << "Form3" << int(Qt::Key_T) << "txtNumGrupos";
    QTest::newRow("Form3 text format") << "Form3" << int(Qt::Key_X) << "optFormato(1)";
    QTest::newRow("FormVisitas groups") << "FormVisitas" << int(Qt::Key_G) << "txtNumGrupos";
    QTest::newRow("FormVisitas group 2's means") << "FormVisitas" << int(Qt::Key_2) << "txtMedias(2)";
    QTest::newRow("FormVisitas SDs") << "FormVisitas" << int(Qt::Key_D) << "txtDesviaciones";
    QTest::newRow("FormVisitas seed") << "FormVisitas" << int(Qt::Key_I) << "txtSemilla";
    QTest::newRow("FormVisitas text format") << "FormVisitas" << int(Qt::Key_X) << "optFormato(1)";
    QTest::newRow("FormVisitas level") << "FormVisitas" << int(Qt::Key_N) << "txtNivel";
    QTest::newRow("FormVisitas Kenward-Roger") << "FormVisitas" << int(Qt::Key_K) << "optGradosLibertad(3)";
  }
  void altLettersReachTheirFields() {
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(QString, focused);
    std::unique_ptr<QWidget> w(makeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    if (auto* option = w->findChild<QRadioButton*>(focused)) {
      // Another option of its group chosen first.
      for (QAbstractButton* other : option->group()->buttons())
        if (other != option) other->setChecked(true);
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
