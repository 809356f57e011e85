// The three windows as a user meets them: start states, the check-box mirror,
// runs that write their files and output fields, the messages and the
// hourglass, "FIN" from inside a modal window, and the texts kept between
// openings of the general-model and simulator-interface windows.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "scripts/window_controls.h"
#include "ui/design_menu.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form_controls.h"
#include "ui/form_visitas.h"
#include "ui/means_plot.h"
#include "ui/mnemonics.h"
#include "ui/program.h"
#include "ui/reading_marks.h"
#include "ui/trial_plot.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

namespace {

// Tries the kinds of control in turn and returns the text of the first that fits. A missing name
// ends the test in child(); a control of another kind gives "<no text>", which then shows in the
// failed comparison.
QString textOf(QWidget* form, const QString& name) {
  QWidget* w = child<QWidget>(form, name);
  // Captions as the user reads them, without their Alt letter's mark.
  if (auto* l = qobject_cast<QLabel*>(w)) return withoutMnemonic(l->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return withoutMnemonic(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return QStringLiteral("<no text>");
}

// A file that is missing or cannot be opened reads as empty, just like an empty one. A test that
// compares two files must therefore also check that one of them has content.
QByteArray readAll(const QString& path) {
  if (path.isEmpty()) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// overrideCursor() is null while no override is set, which counts as no hourglass.
bool waitCursorShown() {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

// Runs `act` on the modal window that `open` shows, once it is up.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
  // The zero timer waits for an event loop, and the next one to turn is the modal window's own,
  // started inside `open`. So `open` must block until that window closes, and `act` must close it;
  // the timer's function uses this call's locals by reference.
  bool acted = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    acted = true;
    act(modal);
  });
  open();
  // Fails when `open` came back without any loop having turned, that is, without showing a modal
  // window.
  QVERIFY(acted);
}

}  // namespace

// The program's messages and its exit are led into the members below instead of a box and a real
// exit, so a test clicks, lets the run finish and then looks at what was recorded. init() clears
// the record before every test and every data row.
class WindowsTest : public QObject {
  Q_OBJECT

  struct Shown {
    QString text;
    // Taken inside the handler, because by the time the click returns the run has already put the
    // pointer back.
    bool hourglass;
    QByteArray file;  // the data file as it stood when the message appeared
  };
  QList<Shown> shown_;
  // Set by a test before its click when the state of the file at the moment of the message
  // matters; empty, no file is read.
  QString watchedFile_;
  int exits_ = 0;

 private slots:
  // The texts typed and expected below, such as "8,34", hold only with a decimal comma, whatever
  // the machine's own setting. The exit is replaced by a counter because FIN would otherwise end
  // the test program.
  void initTestCase() {
    machine().setRegional(RegionalSettings::withDecimal(u','));
    setProgramExit([this] { ++exits_; });
  }

  void init() {
    shown_.clear();
    watchedFile_.clear();
    exits_ = 0;
    // What was typed is given up where a command would lose it (the
    // question itself: tests/ui/designs_test.cpp).
    setChangesQuestion([](const QString&) { return ChangesAnswer::Discard; });
    // Returns at once, so a run that reports something goes on without waiting for an answer. The
    // pointer and the file are recorded as they are at that instant.
    setMessageHandler([this](const QString& text) { shown_.append({text, waitCursorShown(), readAll(watchedFile_)}); });
  }

  // With an empty handler the program shows its real message box again, which
  // messageBoxHasOnlyOkAndNoTitleOfItsOwn relies on.
  void cleanup() {
    setMessageHandler({});
    setChangesQuestion({});
    // Runs after failed tests as well, so a run that leaves the hourglass on is reported under the
    // test that caused it and not in a later one.
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  void startTexts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected");
    // Names each row after its window and control, for example "Form1 Label1", so that a failure
    // says which text differs.
    auto row = [](const char* w, const char* c, const char* e) {
      QTest::addRow("%s %s", w, c) << QString(w) << QString(c) << QString::fromUtf8(e);
    };
    row("Form1", "Label1", "Ejemplo de Generacion de Normale Multivariante por el método numérico de Jacobi.");
    row("Form1", "Frame1", "PARAMETROS DE SIMULACION DEL ENSAYO CLINICO");
    row("Form1", "Label13", "Nº de pacientes que se simularán:");
    row("Form1", "txtNumCasos", "40");
    row("Form1", "txtFijaIntercept", "8,34");
    // Texts are compared exactly, so the blanks inside the pieces of a formula count too.
    row("Form1", "Label22", ") + ((k-1)*");
    row("Form1", "Label30", "+ b1i)   + (");
    row("Form1", "txtFijaVisita", "-0,24");
    row("Form1", "Label31", "+ b2i)* Visita     +  eij");
    row("Form1", "Label29", "eij= Normal()");
    row("Form1", "txtSdv(3)", "0,019");
    row("Form1", "txtCov(3)", "-0,261");
    row("Form1", "txtCov(5)", "-0,488");
    row("Form1", "txtBaseDatos", "Simulacion.txt");
    row("Form1", "Command2", "Simular normales multivariantes y escribir fichero");
    row("Form1", "Command3", "FINALIZAR");
    row("Form1", "cmdMoeloGeneral", "Modelo General CT");
    row("Form2", "Label51", "+  a0i");
    row("Form2", "Label49", "+   Btrat");
    row("Form2", "Label54", "] * Tiempo  + eij");
    row("Form2", "txtFijaVisita", "");
    row("Form2", "txtNumCasos", "10");
    row("Form2", "Mu", "8,34");
    row("Form2", "txtSdvError", "2,52");
    row("Form2", "txtEffectSize(4)", "1");
    row("Form2", "txtSdv(2)", "0,821");
    row("Form2", "txtCov(4)", "1");
    row("Form2", "txtCorrelacion(2)", "0,85");
    row("Form2", "txtVisita(9)", "24");
    row("Form2", "Frame3(0)", "Effect Size (Efecto de la Visita)*");
    row("Form2", "chkVariacionPaciente", "Incluir efecto aleatorio de pacientes (o variabilidad genérica)");
    row("Form2", "Command1", "FIN");
    row("Form3", "Label5", "SIMULACION DE ENSAYOS CLINICOS DE FARMACOS (MODELO GENERAL: DISEÑOS PARALELOS).");
    row("Form3", "Label60", "Fijo (por tratamiento)");
    row("Form3", "txtNumCasos", "50");
    row("Form3", "txtNumReplicas", "5");
    row("Form3", "Mu", "18");
    row("Form3", "txtSdvError", "2");
    row("Form3", "txtNumGrupos", "2");
    row("Form3", "txtParTrat(5)", "0");
    row("Form3", "txtSdv(1)", "0,821");
    row("Form3", "txtCov(3)", "1");
    row("Form3", "txtCorrelacion(9)", "0,8");
    row("Form3", "txtPath", "");
    row("Form3", "Frame3(0)", "VISITAS");
    row("Form3", "Command2", "Simular matriz SAS modelo mixto (Fichero)");
    row("Form3", "cmdScripts", "Scripts");
  }

  void startTexts() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, expected);
    // A new window for each row, never shown, so the texts are those it is built with and no other
    // row can have changed them.
    std::unique_ptr<QWidget> w(makeWindow(window));
    QCOMPARE(textOf(w.get(), control), expected);
  }

  void mainWindowStartsMaximizedWithCovariances() {
    Form1 f;
    f.show();
    QVERIFY(f.isMaximized());
    QVERIFY(f.windowTitle().isEmpty());
    QVERIFY(child<QRadioButton>(&f, "optTipusMatriu(1)")->isChecked());
    QVERIFY(!child<QRadioButton>(&f, "optTipusMatriu(2)")->isChecked());
    QCOMPARE(child<QFrame>(&f, "Shape1")->lineWidth(), 2);
    // Unlike the general-model windows, the main window greys out no field, whatever its counts.
    for (QLineEdit* e : f.findChildren<QLineEdit*>()) QVERIFY2(e->isEnabled(), qPrintable(e->objectName()));
  }

  void generalWindowsStartWithCorrelations_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("Form2") << "Form2"
                           << "SIMULADOR ALEATORIO DE ENSAYOS CLINICOS (MODELO NORMAL MIXTO LINEAL)";
    // A title of its own, so that the two windows can be told apart.
    QTest::newRow("Form3") << "Form3"
                           << "INTERFAZ CON EL SIMULADOR: SCRIPTS DEL MODELO NORMAL MIXTO LINEAL";
  }
  void generalWindowsStartWithCorrelations() {
    QFETCH(QString, window);
    QFETCH(QString, title);
    std::unique_ptr<QWidget> w(makeWindow(window));
    QCOMPARE(w->windowTitle(), title);
    QVERIFY(!child<QRadioButton>(w.get(), "optTipusMatriu(1)")->isChecked());
    QVERIFY(child<QRadioButton>(w.get(), "optTipusMatriu(2)")->isChecked());
    QVERIFY(child<QCheckBox>(w.get(), "chkModelMixte")->isChecked());
    QVERIFY(child<QCheckBox>(w.get(), "chkNumPac")->isChecked());
    QVERIFY(!child<QCheckBox>(w.get(), "chkCV")->isChecked());
    auto* mirror = child<QCheckBox>(w.get(), "chkEfectoMedio");
    QVERIFY(mirror->isChecked());
    // The mirror cannot be ticked by hand; it only follows chkModelMixte.
    QVERIFY(!mirror->isEnabled());
    // This field is an output: a run writes the slope into it, so it is closed to typing.
    QVERIFY(!child<QLineEdit>(w.get(), "txtFijaVisita")->isEnabled());
  }

  void simulatorWindowHidesCorrelationsAndLocksOutputs() {
    Form3 f;
    // isVisible() is false for every control of a window that is not shown, so without this the
    // checks for hidden fields would pass by themselves. The check that txtVisita(9) is visible
    // guards the same point.
    f.show();
    QVERIFY(!f.isMaximized());
    for (int k = 0; k < 10; ++k) QVERIFY(!child<QLineEdit>(&f, element("txtCorrelacion", k))->isVisible());
    QVERIFY(!child<QLabel>(&f, "Label62")->isVisible());
    QVERIFY(!child<QLabel>(&f, "Label32")->isVisible());
    QVERIFY(child<QLineEdit>(&f, "txtVisita(9)")->isVisible());
    QVERIFY(!child<QLineEdit>(&f, "txtAlfa")->isEnabled());
    for (int g = 1; g <= 5; ++g) QVERIFY(!child<QLineEdit>(&f, element("txtParTrat", g))->isEnabled());
    QVERIFY(child<QRadioButton>(&f, "optTime(1)")->isChecked());
    // The time units and the matrix kind are separate groups.
    click(&f, "optTime(3)");
    // Radio buttons with the same parent exclude one another in Qt unless grouped. In one shared
    // group, choosing a time unit would have cleared the matrix kind.
    QVERIFY(child<QRadioButton>(&f, "optTipusMatriu(2)")->isChecked());
    QVERIFY(!child<QRadioButton>(&f, "optTime(1)")->isChecked());
  }

  void modelMixteMirrorsIntoEffectSize_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("Form2") << "Form2";
    QTest::newRow("Form3") << "Form3";
  }
  void modelMixteMirrorsIntoEffectSize() {
    QFETCH(QString, window);
    std::unique_ptr<QWidget> w(makeWindow(window));
    w->show();
    auto* mixed = child<QCheckBox>(w.get(), "chkModelMixte");
    auto* mirror = child<QCheckBox>(w.get(), "chkEfectoMedio");
    auto* cv = child<QLineEdit>(w.get(), "txtCV");
    QTest::mouseClick(mixed, Qt::LeftButton);
    QVERIFY(!mixed->isChecked());
    QVERIFY(!mirror->isChecked());
    QVERIFY(!mirror->isEnabled());
    // Unticking the mixed model does not grey out the CV field.
    QVERIFY(cv->isEnabled());
    QTest::mouseClick(mixed, Qt::LeftButton);
    QVERIFY(mirror->isChecked());
    // A grey box counts as not ticked.
    mixed->setTristate(true);
    mixed->setCheckState(Qt::PartiallyChecked);
    // A three-state box moves on by one state a click, as (state + 1) % 3: grey is 1 and goes to
    // 2, ticked; ticked goes to 0, unticked.
    QTest::mouseClick(mixed, Qt::LeftButton);  // grey -> ticked
    QVERIFY(mirror->isChecked());
    mixed->setCheckState(Qt::Checked);
    QTest::mouseClick(mixed, Qt::LeftButton);  // ticked -> not ticked
    QCOMPARE(mixed->checkState(), Qt::Unchecked);
    QVERIFY(!mirror->isChecked());
  }

  void generalModelRunWritesFileAndSlope() {
    QTemporaryDir dir;
    Form2 f;
    const QString path = dir.filePath("datos.txt");
    setField(&f, "txtBaseDatos", path);
    click(&f, "Command2");
    // A run of Form2 that succeeds shows no message, whereas Form3 reports its success.
    QVERIFY(shown_.isEmpty());
    QCOMPARE(textOf(&f, "txtFijaVisita"), "3");
    const QByteArray data = readAll(path);
    // Two header lines, then 2 replicates x 5 groups x 10 patients x 3 visits, which makes 302
    // lines in all.
    QCOMPARE(data.count("\r\n"), 2 + 2 * 5 * 10 * 3);
    QVERIFY(data.endsWith("\r\n"));
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  void simulatorRunReportsSuccessOnceTheFileIsComplete() {
    QTemporaryDir dir;
    Form3 f;
    watchedFile_ = dir.filePath("sas.txt");
    setField(&f, "txtBaseDatos", watchedFile_);
    // The slope depends on this time: with the default 1 it comes out as 3, so with 2 it is 3 / 2,
    // the "1,5" expected below.
    setField(&f, "txtVisita(1)", "2");
    click(&f, "Command2");
    QCOMPARE(shown_.size(), 1);
    QCOMPARE(shown_[0].text, QString::fromUtf8("Se ha generado correctamente la simulación"));
    QVERIFY(shown_[0].hourglass);
    // Counted on the copy taken when the message appeared: 2 + 5 replicates x 2 groups x 50
    // patients x 3 visits = 1502. A message shown before the last lines reached the disk would
    // give fewer.
    QCOMPARE(shown_[0].file.count("\r\n"), 2 + 5 * 2 * 50 * 3);
    QCOMPARE(textOf(&f, "txtFijaVisita"), "1,5");
    // The simulation leaves txtAlfa empty; it is the Scripts button that fills it.
    QCOMPARE(textOf(&f, "txtAlfa"), "");
    QCOMPARE(textOf(&f, "txtParTrat(2)"), "0");
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  // The rows are the same two windows, so the other test's table is used again. Qt Test finds a
  // table by its name, the test's own with _data added.
  void failedRunShowsTheErrorAndRestoresThePointer_data() { modelMixteMirrorsIntoEffectSize_data(); }
  void failedRunShowsTheErrorAndRestoresThePointer() {
    QFETCH(QString, window);
    QTemporaryDir dir;
    std::unique_ptr<QWidget> w(makeWindow(window));
    // The folders in this path do not exist, so the data file cannot be created and the run has to
    // fail.
    setField(w.get(), "txtBaseDatos", dir.filePath("no/such/folder/datos.txt"));
    click(w.get(), "Command2");
    QCOMPARE(shown_.size(), 1);
    QVERIFY2(shown_[0].text.startsWith("Se ha producido el error"), qPrintable(shown_[0].text));
    // The hourglass is still up while the error shows and gone once the click has returned, on the
    // failing path as on the good one.
    QVERIFY(shown_[0].hourglass);
    QVERIFY(!QGuiApplication::overrideCursor());
    // Nothing that was typed is lost.
    QCOMPARE(textOf(w.get(), "txtBaseDatos"), dir.filePath("no/such/folder/datos.txt"));
  }

  void messageBoxHasOnlyOkAndNoTitleOfItsOwn() {
    // Takes off the recording handler that init() set, so that the program's own box appears.
    setMessageHandler({});
    QTemporaryDir dir;
    Form2 f;
    f.show();
    setField(&f, "txtBaseDatos", dir.filePath("no/such/folder/datos.txt"));
    bool seen = false;
    // Has to be set up before the click, since the click does not return until the box has been
    // answered.
    whenMessageBox([&](QMessageBox* box) {
      seen = true;
      QCOMPARE(box->standardButtons(), QMessageBox::Ok);
      QVERIFY(box->windowTitle().isEmpty());
      QVERIFY(box->text().startsWith("Se ha producido el error"));
      QVERIFY(waitCursorShown());
      // Answering the box ends its event loop and lets the click below return.
      box->button(QMessageBox::Ok)->click();
    });
    click(&f, "Command2");
    // Without this the test would pass when no box came up, as the checks inside would never run.
    QVERIFY(seen);
  }

  void finEndsTheProgramFromAModalWindow_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("Form2") << "cmdMoeloGeneral";
    QTest::newRow("Form3") << "cmdSimulador";
    QTest::newRow("FormVisitas") << "cmdVisitas";
  }
  void finEndsTheProgramFromAModalWindow() {
    QFETCH(QString, opener);
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // FIN has to close both the modal window and the main one beneath it, from inside the modal
    // window's loop.
    whileModal([&] { click(&main, opener); }, [](QWidget* modal) { click(modal, "Command1"); });
    // One exit in all, not one for each window that closes.
    QCOMPARE(exits_, 1);
    QVERIFY(!main.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
  }

  // What was typed stays while the program runs, however the window was
  // closed; "Restablecer valores" brings the defaults back.
  void parameterWindowsKeepWhatWasTypedUntilRestablecer_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QString>("cases");  // the default of txtNumCasos
    QTest::newRow("Form2, close box") << "cmdMoeloGeneral" << false << "10";
    QTest::newRow("Form2, Escape") << "cmdMoeloGeneral" << true << "10";
    QTest::newRow("Form3, close box") << "cmdSimulador" << false << "50";
    QTest::newRow("Form3, Escape") << "cmdSimulador" << true << "50";
  }
  void parameterWindowsKeepWhatWasTypedUntilRestablecer() {
    QFETCH(QString, opener);
    QFETCH(bool, byEscape);
    QFETCH(QString, cases);
    Form1 main;
    main.show();
    // The main window has a field of the same name. Its 7 must outlive both the 99 typed in the
    // other window and that window's reset.
    setField(&main, "txtNumCasos", "7");
    whileModal([&] { click(&main, opener); },
               [&](QWidget* modal) {
                 setField(modal, "txtNumCasos", "99");
                 setField(modal, "txtVisita(1)", "4");
                 child<QCheckBox>(modal, "chkModelMixte")->click();
                 // The key goes to a field, as it would from a user who is typing, and has to
                 // reach the window from there.
                 if (byEscape) QTest::keyClick(child<QLineEdit>(modal, "txtVisita(1)"), Qt::Key_Escape);
                 else modal->close();
               });
    QVERIFY(main.isVisible());
    QCOMPARE(exits_, 0);
    // The second opening finds the texts and boxes as they were left. The reset is then tried with
    // the window still open, and must bring back the mirror box along with the one it follows.
    whileModal([&] { click(&main, opener); },
               [&](QWidget* modal) {
                 QCOMPARE(textOf(modal, "txtNumCasos"), "99");
                 QCOMPARE(textOf(modal, "txtVisita(1)"), "4");
                 QVERIFY(!child<QCheckBox>(modal, "chkModelMixte")->isChecked());
                 QVERIFY(!child<QCheckBox>(modal, "chkEfectoMedio")->isChecked());
                 click(modal, "cmdRestablecer");
                 QCOMPARE(textOf(modal, "txtNumCasos"), cases);
                 QCOMPARE(textOf(modal, "txtVisita(1)"), "1");
                 QVERIFY(child<QCheckBox>(modal, "chkModelMixte")->isChecked());
                 QVERIFY(child<QCheckBox>(modal, "chkEfectoMedio")->isChecked());
                 QVERIFY(child<QRadioButton>(modal, "optTipusMatriu(2)")->isChecked());
                 modal->close();
               });
    QCOMPARE(textOf(&main, "txtNumCasos"), "7");
    // Each window resets itself alone: the main window still held its 7 after the other's reset
    // and goes back to 40 only here.
    click(&main, "cmdRestablecer");
    QCOMPARE(textOf(&main, "txtNumCasos"), "40");
    QVERIFY(child<QRadioButton>(&main, "optTipusMatriu(1)")->isChecked());
  }

  // "Ensayo por visitas…" opens the trial by visits, which keeps what was
  // typed while the program runs; its run writes the data file (a line per
  // patient and visit), says so in its status bar, and plots the file's
  // first replicate beside the means typed.
  void theTrialByVisitsOpensFromTheMainWindowAndWritesItsFile() {
    QTemporaryDir dir;
    Form1 main;
    main.show();
    const QString path = dir.filePath("visitas.txt");
    whileModal([&] { click(&main, "cmdVisitas"); },
               [&](QWidget* modal) {
                 QCOMPARE(modal->objectName(), QString("FormVisitas"));
                 QCOMPARE(modal->windowTitle(), QString("Ensayo por visitas (modelo marginal)"));
                 setField(modal, "txtBaseDatos", path);
                 setField(modal, "txtNumCasos", "7");
                 setField(modal, "txtNumReplicas", "2");
                 setField(modal, "txtAbandonoFinal(2)", "12,5");
                 click(modal, "Command2");
                 modal->close();
               });
    QVERIFY(shown_.isEmpty());
    // The window object is kept after it closes, which is what lets its texts come back at the
    // next opening.
    QVERIFY(main.formVisitas());
    const QByteArray data = readAll(path);
    QVERIFY(data.endsWith("\r\n"));
    // 2 replicates x 2 groups x 7 patients x 4 visits under the two header lines.
    QCOMPARE(data.count("\r\n"), 2 + 2 * 2 * 7 * 4);
    // The header line carries the share of dropouts of each group: group 1's default 0 and the
    // 12,5 typed for group 2.
    QVERIFY(data.startsWith("SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: 0; 12,5\r\n"));
    WindowStatus* status = windowStatus(main.formVisitas());
    QVERIFY2(status->currentMessage().startsWith("Escrito " + path), qPrintable(status->currentMessage()));

    // Reads the file back with the typed values and the separator it was written with.
    const TrialPlot plot = readTrialPlot(path, DataFileKind::MarginalModel, main.formVisitas()->controls().snapshot(),
                                         RegionalSettings::withDecimal(u','));
    QVERIFY2(plot.problem.isEmpty(), qPrintable(plot.problem));
    // Only the first replicate is read: 2 groups x 7 patients x 4 visits = 56 of the 112 data
    // lines.
    QCOMPARE(plot.linesRead, qint64(2 * 7 * 4));
    QCOMPARE(plot.groups.size(), qsizetype(2));
    const QList<QPointF> typed = {{0, 50}, {4, 47}, {8, 44}, {12, 41}};  // group 2's defaults
    QCOMPARE(plot.groups[1].expected, typed);
    QCOMPARE(plot.groups[1].observed.size(), qsizetype(4));
    QCOMPARE(plot.groups[1].observed[2].x(), 8.0);

    whileModal([&] { click(&main, "cmdVisitas"); },
               [&](QWidget* modal) {
                 // The same object as before, not a new window filled with the old texts.
                 QCOMPARE(modal, static_cast<QWidget*>(main.formVisitas()));
                 QCOMPARE(textOf(modal, "txtNumCasos"), "7");
                 modal->close();
               });
  }

  // The fields a choice leaves unread are greyed out: the rows past the
  // counts, the groups' own sizes while they are all the same, each group's
  // share at the last visit or its cumulative shares by the pattern.
  void theTrialByVisitsGreysOutWhatItsChoicesLeaveUnread() {
    FormVisitas f;
    auto open = [&](const QString& name) { return child<QWidget>(&f, name)->isEnabled(); };
    struct Case {
      const char* field;
      bool atStart, afterwards;
    };
    // The window starts with 2 groups and 4 visits and goes on to 3 and 6. Group fields count from
    // 1, so txtMedias(3) opens with the third group; txtVisita counts from the visit after the
    // first, so 4 visits use up to (3) and 6 up to (5).
    const Case cases[] = {
        {"txtMedias(2)", true, true},
        {"txtMedias(3)", false, true},
        {"txtMedias(4)", false, false},
        {"txtVisita(3)", true, true},
        {"txtVisita(5)", false, true},
        {"txtVisita(6)", false, false},
        {"txtNumCasos", true, false},
        {"txtNumPacGrupo(1)", false, true},
        {"txtNumPacGrupo(4)", false, false},
        {"txtAbandonoFinal(1)", true, false},
        {"txtAbandonoAcumulado(3)", false, true},
        {"txtAbandonoAcumulado(4)", false, false},
    };
    for (const Case& c : cases) QVERIFY2(open(c.field) == c.atStart, c.field);
    setField(&f, "txtNumGrupos", "3");
    setField(&f, "txtNumVisitas", "6");
    // Unticking "all the same size" closes the common txtNumCasos and opens one field per group;
    // the third pattern does the same between txtAbandonoFinal and txtAbandonoAcumulado.
    child<QCheckBox>(&f, "chkNumPac")->click();
    child<QRadioButton>(&f, "optPatronAbandono(3)")->click();
    for (const Case& c : cases) QVERIFY2(open(c.field) == c.afterwards, c.field);
    // A count that is no number leaves every row open: the run says what is wrong.
    setField(&f, "txtNumGrupos", "tres");
    QVERIFY(open("txtMedias(5)"));
    // A reset must put back the greying along with the texts, even from a count that could not be
    // read.
    click(&f, "cmdRestablecer");
    for (const Case& c : cases) QVERIFY2(open(c.field) == c.atStart, c.field);
  }

  // The plot beside the design shows each group's typed means at the visits'
  // times as they are typed; a group whose means cannot be read yet is left
  // out and said under the picture, whose parts stay inside it.
  void theTrialByVisitsPlotsTheMeansAsTheyAreTyped() {
    FormVisitas f;
    auto* view = child<MeansPlotView>(&f, "graMedias");
    // Looks an arm up by its group number and not by its position, because groups left out make
    // the two differ. A group that is not drawn gives an empty list.
    auto arm = [&](int g) {
      for (const ArmMeans& a : view->plot().arms)
        if (a.group == g) return a.typed;
      return QList<QPointF>();
    };
    QCOMPARE(view->plot().arms.size(), qsizetype(2));
    QCOMPARE(arm(1), (QList<QPointF>{{0, 50}, {4, 48}, {8, 46}, {12, 44}}));
    QVERIFY(view->plot().problems.isEmpty());

    // Two means for four visits cannot be placed, so group 2 drops out while group 1 stays drawn.
    setField(&f, "txtMedias(2)", "50; 47");
    QCOMPARE(view->plot().arms.size(), qsizetype(1));
    QCOMPARE(view->plot().problems.size(), qsizetype(1));
    QVERIFY2(view->plot().problems[0].startsWith("Medias del grupo 2 en cada visita: "),
             qPrintable(view->plot().problems[0]));
    // The note speaks of the field by its caption; the control's name means nothing to a user.
    QVERIFY2(!view->plot().problems[0].contains("txtMedias"), qPrintable(view->plot().problems[0]));

    setField(&f, "txtNumGrupos", "3");
    setField(&f, "txtMedias(2)", "50; 47; 44; 41");
    setField(&f, "txtMedias(3)", "50; 45,5; 40; 35");
    setField(&f, "txtVisita(3)", "16");
    QCOMPARE(view->plot().arms.size(), qsizetype(3));
    QCOMPARE(arm(3), (QList<QPointF>{{0, 50}, {4, 45.5}, {8, 40}, {16, 35}}));
    // The visits' times are shared, so moving the last visit to 16 moves the last point of every
    // group, this untouched one too.
    QCOMPARE(arm(1).last(), QPointF(16, 44));

    // Visits that cannot be read leave nothing to draw, and say why.
    setField(&f, "txtVisita(2)", "2");
    // Time 2 for visit 2 falls before the 4 of visit 1. The times serve all the groups, so none
    // can be drawn.
    QVERIFY(view->plot().arms.isEmpty());
    QVERIFY2(view->plot().problems.value(0).startsWith("Tiempo de la visita 2: "),
             qPrintable(view->plot().problems.value(0)));

    setField(&f, "txtVisita(2)", "8");
    // A copy, kept for the layout checks further down: it has three groups and is not touched by
    // what happens to the view afterwards.
    MeansPlot many = view->plot();

    // After the run, the data file's means over its replicates, dashed,
    // beside the typed ones (2,000 patients a group: within 5 standard
    // errors of them); a change of the design takes them away.
    QTemporaryDir dir;
    setField(&f, "txtBaseDatos", dir.filePath("medias.csv"));
    child<QRadioButton>(&f, "optFormato(2)")->click();
    setField(&f, "txtNumCasos", "1000");
    setField(&f, "txtNumReplicas", "2");
    // With a fixed seed the means are the same on every run of the test, so the bound below cannot
    // fail by chance now and then.
    machine().reseed(5);
    click(&f, "Command2");
    machine().reseed(std::nullopt);
    QVERIFY(shown_.isEmpty());
    QCOMPARE(view->plot().arms.size(), qsizetype(3));
    for (const ArmMeans& a : view->plot().arms) {
      QCOMPARE(a.simulated.size(), a.typed.size());
      for (qsizetype v = 0; v < a.typed.size(); ++v) {
        QCOMPARE(a.simulated[v].x(), a.typed[v].x());
        // The bound is 5 x 10 / sqrt(2000), about 1.12, where 2000 is 1000 patients x 2
        // replicates.
        QVERIFY2(std::abs(a.simulated[v].y() - a.typed[v].y()) < 5 * 10 / std::sqrt(2000.0),
                 qPrintable(QString("grupo %1, visita %2: %3").arg(a.group).arg(v).arg(a.simulated[v].y())));
      }
    }
    QCOMPARE(view->plot().simulatedNote, QString("Simuladas (a trazos): 2 réplicas de medias.csv"));
    // One patient fewer is enough: the means in the file no longer belong to the design on screen.
    setField(&f, "txtNumCasos", "999");
    QVERIFY(view->plot().arms[0].simulated.isEmpty());
    QVERIFY(view->plot().simulatedNote.isEmpty());
    many.problems
        << QString("Una nota larga que ha de caber en el ancho del dibujo, en varias líneas si hace falta").repeated(3);
    // The second area is smaller and does not start at the origin, which shows up a layout that
    // forgets to add the area's corner.
    for (const QRectF area : {QRectF(0, 0, 340, 230), QRectF(10, 5, 240, 170)}) {
      const MeansPlotLayout l = meansPlotLayout(area, many);
      for (const QRectF& part : {l.frame, l.legend, l.notes}) QVERIFY(area.contains(part));
      QVERIFY(!l.frame.intersects(l.notes) && !l.frame.intersects(l.legend));
      // The 20 extra pixels leave room for that offset: the second area ends at 250 x 175, inside
      // an image of 260 x 190.
      QImage image(area.toRect().size() + QSize(20, 20), QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      // The pixels are not compared; the painting only has to run through at both sizes.
      paintMeansPlot(painter, area, many);
    }
  }

  // A number typed with the other separator, in a list or alone, is marked
  // as a field the run cannot read, as it is typed; read as meant, the mark goes.
  void theTrialByVisitsMarksTheNumbersItCannotRead() {
    FormVisitas f;
    // First, no field may be marked as the window starts. The table also lists controls that are
    // not line edits, and those are passed over.
    for (const ControlSpec& s : f.controls().table().controls)
      if (auto* field = f.findChild<QLineEdit*>(QString::fromStdU16String(s.name)))
        QVERIFY2(!isMarkedMisread(field), qPrintable(field->objectName()));
    for (const char* name : {"txtMedias(1)", "txtDesviaciones", "txtAbandonoFinal(1)"}) {
      auto* field = child<QLineEdit>(&f, name);
      const QString before = field->text();
      // With the comma as separator, a point makes the number unreadable, whether it stands alone
      // or between the semicolons of a list.
      field->setText(QString(name) == "txtMedias(1)" ? "50; 48.5; 46; 44" : "10.5");
      QVERIFY2(isMarkedMisread(field), name);
      field->setText(before);
      QVERIFY2(!isMarkedMisread(field), name);
    }
  }

  // A correlation matrix that is no correlation is refused before the file:
  // the message names the field by its caption, which has the focus; what
  // was typed stays.
  void theTrialByVisitsRefusesAMatrixThatIsNotPositiveDefinite() {
    QTemporaryDir dir;
    FormVisitas f;
    f.show();
    // focusWidget() answers only for the active window, so the focus check below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    const QString path = dir.filePath("no.txt");
    setField(&f, "txtBaseDatos", path);
    setField(&f, "txtNumVisitas", "3");
    // The means are cut to three to go with the three visits, so that the correlations are the
    // only thing left to refuse.
    setField(&f, "txtMedias(1)", "50; 48; 46");
    setField(&f, "txtMedias(2)", "50; 47; 44");
    child<QRadioButton>(&f, "optCorrelacion(4)")->click();
    // Three visits have three correlations. The determinant is 1 + 2 x 0.9 x 0.9 x (-0.9) - 3 x
    // 0.81 = -2.888, and a positive definite matrix cannot have a negative one.
    setField(&f, "txtCorrelaciones", "0,9; 0,9; -0,9");
    // Puts the focus elsewhere first, so that finding it on the field afterwards can only be the
    // refusal's doing.
    child<QWidget>(&f, "Command2")->setFocus();
    click(&f, "Command2");
    QCOMPARE(shown_.size(), qsizetype(1));
    QVERIFY2(shown_[0].text.startsWith("Se ha producido el error"), qPrintable(shown_[0].text));
    QVERIFY2(shown_[0].text.endsWith("\n\nCampo: Correlaciones entre visitas"), qPrintable(shown_[0].text));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&f, "txtCorrelaciones"));
    QCOMPARE(textOf(&f, "txtCorrelaciones"), "0,9; 0,9; -0,9");
    // The refusal comes before the file is opened, so not even an empty one is left behind.
    QVERIFY(!QFile::exists(path));
  }

  // The rows of treatments and visits past the counts are greyed out and
  // open again as the counts grow; a count that is no number leaves all open.
  void rowsPastTheCountsAreGreyedOut() {
    Form2 f;
    auto open = [&](const QString& name) { return child<QWidget>(&f, name)->isEnabled(); };
    // The defaults are 5 groups and 3 visits; txtEffectSize and txtVisita leave out the first
    // group and the first visit, so they are in use up to (4) and (2).
    QVERIFY(open("txtEffectSize(4)") && open("txtVisita(2)") && !open("txtVisita(3)") && !open("txtAbandonoVisita(3)"));
    setField(&f, "txtNumGrupos", "2");
    setField(&f, "txtNumVisitas", "6");
    // With 2 groups, txtEffectSize and txtNumPacGrupo end at (1) but txtAbandonoGrupo at (2), as
    // it has a field for the first group as well.
    QVERIFY(open("txtEffectSize(1)") && open("txtNumPacGrupo(1)") && open("txtAbandonoGrupo(2)"));
    QVERIFY(!open("txtEffectSize(2)") && !open("txtNumPacGrupo(2)") && !open("txtAbandonoGrupo(3)"));
    QVERIFY(open("txtVisita(5)") && open("txtCorrelacion(5)") && open("txtAbandonoVisita(5)"));
    QVERIFY(!open("txtVisita(6)") && !open("txtEfectoMedioVisita(6)") && !open("txtAbandonoVisita(6)"));
    setField(&f, "txtNumGrupos", "dos");
    QVERIFY(open("txtEffectSize(4)"));
  }

  void diagonalBoxesChangeNoOutput() {
    QTemporaryDir dir;
    // Each run gets a new window and the same seed just before the click, so two files can differ
    // only through the field that was edited.
    auto runWith = [&](const QString& file, const std::function<void(Form2&)>& edit) {
      Form2 f;
      setField(&f, "txtBaseDatos", dir.filePath(file));
      edit(f);
      machine().reseed(11);
      click(&f, "Command2");
      return readAll(dir.filePath(file));
    };
    const QByteArray plain = runWith("a.txt", [](Form2&) {});
    const QByteArray diagonal = runWith("b.txt", [](Form2& f) {
      // The four boxes are a full 2 x 2 matrix, so (1) and (4) are its diagonal and (2) lies off
      // it.
      setField(&f, "txtCov(1)", "7");
      setField(&f, "txtCov(4)", "-3");
    });
    const QByteArray offDiagonal = runWith("c.txt", [](Form2& f) { setField(&f, "txtCov(2)", "-0,9"); });
    QVERIFY(shown_.isEmpty());
    // If both runs had failed, two empty files would pass as equal.
    QVERIFY(!plain.isEmpty());
    QCOMPARE(diagonal, plain);
    QVERIFY(offDiagonal != plain);  // the runs do read the matrix
  }

  void viralLoadRunWritesItsFile() {
    QTemporaryDir dir;
    Form1 f;
    const QString path = dir.filePath("carga.txt");
    setField(&f, "txtBaseDatos", path);
    click(&f, "Command2");
    QVERIFY(shown_.isEmpty());
    const QByteArray data = readAll(path);
    // One header line here, not two, and 800 data lines with the default of 40 patients: 801 in
    // all.
    QCOMPARE(data.count("\r\n"), 1 + 2 * 40 * 10);
    QVERIFY(data.endsWith("\r\n"));
    // No run changes a field of the main window.
    QCOMPARE(textOf(&f, "txtFijaVisita"), "-0,24");
  }

  void mainWindowDiagonalBoxesChangeNoOutput() {
    QTemporaryDir dir;
    auto runWith = [&](const QString& file, bool editDiagonal) {
      Form1 f;
      setField(&f, "txtBaseDatos", dir.filePath(file));
      if (editDiagonal) {
        // Six boxes hold half of a 3 x 3 matrix, row by row from the diagonal on: (1) to (3), then
        // (4) and (5), then (6). Its diagonal is therefore (1), (4) and (6).
        setField(&f, "txtCov(1)", "3");
        setField(&f, "txtCov(4)", "0");
        setField(&f, "txtCov(6)", "-2");
      }
      machine().reseed(5);
      click(&f, "Command2");
      return readAll(dir.filePath(file));
    };
    const QByteArray plain = runWith("a.txt", false);
    QVERIFY(!plain.isEmpty());
    QCOMPARE(runWith("b.txt", true), plain);
  }

  void scriptsFillTheOutputsAndReportWhileBusy() {
    QTemporaryDir dir;
    Form3 f;
    // txtPath is a multi-line edit, which setField does not find, as it looks for line edits.
    child<QPlainTextEdit>(&f, "txtPath")->setPlainText(dir.path() + "/");
    watchedFile_ = dir.filePath("FuncioTempsSalt.vbs");
    click(&f, "cmdScripts");
    QCOMPARE(shown_.size(), 1);
    QVERIFY(shown_[0].text.startsWith(QString::fromUtf8("Se ha generado correctamente el proceso\n\n")));
    QVERIFY(shown_[0].hourglass);
    // The script watched was already written when the message came up, and not just after it.
    QVERIFY(!shown_[0].file.isEmpty());
    QCOMPARE(textOf(&f, "txtAlfa"), "18");
    QCOMPARE(textOf(&f, "txtFijaVisita"), "3");
    // There are two treatments by default, so the second has an effect and the third stays at 0.
    QCOMPARE(textOf(&f, "txtParTrat(2)"), "1");
    QCOMPARE(textOf(&f, "txtParTrat(3)"), "0");
  }

  // The short error, and under it the field it comes from.
  void scriptsFailureShowsTheShortError() {
    Form3 f;
    setField(&f, "txtVisita(1)", "0");
    click(&f, "cmdScripts");
    QCOMPARE(shown_.size(), 1);
    QCOMPARE(shown_[0].text, "Se ha producido un error\n\nCampo: Tiempo de V1");
    // The fields are filled as the work goes on: txtAlfa already had its value when the time of 0
    // stopped it, and it is not taken back.
    QCOMPARE(textOf(&f, "txtAlfa"), "18");
  }

  // The sink is given a view into the snapshot entry it rewrites.
  void outputFieldKeepsATextThatPointsIntoItsSnapshot() {
    QWidget form;
    FormControls controls(form, form3Table());
    QLineEdit* field = controls.text("txtParTrat(4)");
    WindowState snapshot(form3Table());
    const Text earlier = u"7,250000 de una orden anterior";
    snapshot.setText(u"txtParTrat(4)", earlier);
    WidgetOutputs outputs(controls, snapshot);
    // The text passed in is a view of the very entry that setText replaces. An order of steps that
    // emptied or released the entry before copying the text would lose it, in the snapshot or in
    // the field.
    outputs.setText(u"txtParTrat(4)", snapshot.text(u"txtParTrat(4)"));
    QVERIFY(snapshot.text(u"txtParTrat(4)") == earlier);
    QCOMPARE(field->text(), QString::fromUtf16(earlier.data(), qsizetype(earlier.size())));
  }
};

// Creates the QApplication and runs the private slots in the order they are declared, with init()
// and cleanup() around each test and each data row.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
