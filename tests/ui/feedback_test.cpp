// What the windows show around a run: whole output texts, the decimal
// separator in use and the marks on fields it would misread, what a run
// wrote, the field a failure comes from, the tab order, the plot of the data.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <memory>

#include "common/interruption.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "design/program_version.h"
#include "general_model/window_controls.h"
#include "ui/background_run.h"
#include "ui/field_captions.h"
#include "ui/file_fields.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/help_menu.h"
#include "ui/plot_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/reading_marks.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

namespace {

// The width a line edit gives its text, inside its frame and inner margins.
int textRoom(QLineEdit* box) {
  // The style works out the contents rectangle from the option, so the option has to describe this
  // very box. initFrom brings its state, palette and font metrics; the frame width is not among
  // them and is asked of the style separately.
  QStyleOptionFrame option;
  option.initFrom(box);
  option.rect = box->rect();
  option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
  const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
  const QMargins m = box->textMargins();
  return contents.width() - m.left() - m.right() - 2 * 2;  // the box's own margin of 2 each side
}

// One line of a text data file, taken from its first five blank-separated fields. When missing is
// true, value keeps the 0 it was initialised with, so missing has to be looked at before value is
// used.
struct DataLine {
  int replicate, patient, group;
  double x;
  bool missing;
  double value;
};

// The data lines of a file, read with the decimal comma.
QList<DataLine> dataLines(const QString& path, int headerLines) {
  // A file that does not open gives an empty list, which looks the same as a file holding only its
  // header lines.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<DataLine> lines;
  int n = 0;
  while (!f.atEnd()) {
    // Trimming takes off the "\r\n" as well. With the line end left on, the last field of a line
    // without a value would be ".\r\n" and the comparison with "." further down would fail.
    const QByteArray line = f.readLine().trimmed();
    if (n++ < headerLines) continue;
    // The fields are separated by single blanks and at least five are expected, since p[0] to p[4]
    // are taken without looking at the size.
    const QList<QByteArray> p = line.split(' ');
    DataLine d{};
    d.replicate = p[0].toInt();
    d.patient = p[1].toInt();
    d.group = p[2].toInt();
    d.x = QByteArray(p[3]).replace(',', '.').toDouble();
    d.missing = p[4] == ".";
    if (!d.missing) d.value = QByteArray(p[4]).replace(',', '.').toDouble();
    lines.append(d);
  }
  return lines;
}

// Presses "Cancelar" once the progress box is up (and ready() says so).
void cancelWhenProgressShows(bool* pressedSecondRun = nullptr, QWidget* window = nullptr,
                             std::function<bool()> ready = {}) {
  // The function returns at once and the timer does the work later. It therefore has to be called
  // before the click that starts the run, because that click comes back only when the run is over.
  // The timer has no parent and deletes itself once it has pressed.
  auto* poll = new QTimer;
  poll->setInterval(5);
  // Captured by value, because the function has returned before the first tick. The two pointers
  // still refer to the caller's objects, which must live until the button has been pressed.
  QObject::connect(poll, &QTimer::timeout, [=] {
    // The box may hang from the application object or from one of the windows. findChild on the
    // application does not reach into top-level widgets, so these are searched one by one, there
    // by the box's object name.
    auto* progress = qApp->findChild<QProgressDialog*>();
    if (!progress) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if ((progress = w->findChild<QProgressDialog*>(QStringLiteral("dlgProgreso")))) break;
    }
    // As long as the box is absent or hidden, or ready() says no, this tick does nothing and the
    // next one, 5 ms later, looks again.
    if (!progress || !progress->isVisible() || (ready && !ready())) return;
    // Stopped before the clicks, so that a tick arriving while they are being delivered cannot
    // press a second time.
    poll->stop();
    poll->deleteLater();
    // Clicks as the window system delivers them: to the window, at the button.
    auto press = [](QWidget* button) {
      // The event is addressed to the top-level window's handle, so the button's centre has to be
      // given in that window's coordinates; the window then finds the widget under the point.
      QWidget* top = button->window();
      QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
    };
    // pressedSecondRun and window go together: once the first is given, the second is
    // dereferenced. This press comes before the one on the progress box, while the first run is
    // still at work.
    if (pressedSecondRun) {
      // The window holds back input while its run works.
      press(window->findChild<QAbstractButton*>(QStringLiteral("Command2")));
      *pressedSecondRun = true;
    }
    press(progress->findChild<QPushButton*>());
  });
  poll->start();
}

}  // namespace

// QTest calls the private slots one after another, with init before and cleanup after each data
// row, and a slot ending in _data supplies the rows for the slot of the same name. The tests build
// real windows, drive them by control name and compare what comes out: texts on the widgets, files
// in a temporary folder, and the messages that the handler set in init collects in shown_. The
// program settings are shared by all the windows, so init and cleanup put them back between tests.
class FeedbackTest : public QObject {
  Q_OBJECT

  QStringList shown_;
  // The working folder as it was before the first test. Many tests point the setting at a
  // temporary folder that is deleted when they end, so cleanup goes back to this one.
  QString startFolder_;

 private slots:
  // Every window has "Ayuda": what each window does, the analyses and df
  // rules, the dropout mechanisms, and "Acerca de" with the version and the
  // licence; the controls that need a word say it in their tooltip.
  void theHelpMenuAndTheTooltipsSayWhatTheControlsDo_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("Form1") << "Form1";
    QTest::newRow("Form2") << "Form2";
    QTest::newRow("Form3") << "Form3";
  }
  void theHelpMenuAndTheTooltipsSayWhatTheControlsDo() {
    QFETCH(QString, window);
    std::unique_ptr<QWidget> w(makeWindow(window));
    QStringList seen;
    // The viewer lambda captures nothing and reaches the local list through this static pointer.
    // The pointer is set anew for each row, since every row has a list of its own.
    static QStringList* shownSections = nullptr;
    shownSections = &seen;
    setHelpViewer([](const QString& title, const QString& text) { *shownSections << title + "\n" + text; });
    // The order of these entries fixes the indexes used below: seen[1] is the text on the
    // analyses, seen[2] the one on dropout and seen[3] the "Acerca de" text.
    for (const char* entry : {"mnuAyudaVentanas", "mnuAyudaAnalisis", "mnuAyudaAbandono", "mnuAcercaDe"})
      child<QAction>(w.get(), entry)->trigger();
    // Taken off before the first check. A failing check returns from the function, and the viewer
    // would be left behind with a pointer to a list that is gone.
    setHelpViewer(nullptr);
    QCOMPARE(seen.size(), qsizetype(4));
    QVERIFY(seen[1].contains("Kenward-Roger") && seen[1].contains("Satterthwaite"));
    QVERIFY(seen[2].contains("(MCAR)") && seen[2].contains("(MAR)") && seen[2].contains("(MNAR)"));
    QVERIFY2(seen[3].contains(QString::fromStdString(programVersion())) && seen[3].contains("GPL"),
             qPrintable(seen[3]));
    // Three names hold for each window. Form3 adds the four about dropout, which makes seven, and
    // Form2 three more on top of those, which makes ten.
    QStringList tipped = {"txtSemilla", "lblSemilla", "cmdSeparador"};
    if (window != "Form1")
      tipped << "optMecanismo(1)"
             << "optMecanismo(2)"
             << "optMecanismo(3)"
             << "lblEfectoAbandono";
    if (window == "Form2")
      tipped << "optGradosLibertad(2)"
             << "optGradosLibertad(3)"
             << "txtPotenciaObjetivo";
    for (const QString& name : tipped) QVERIFY2(!child<QWidget>(w.get(), name)->toolTip().isEmpty(), qPrintable(name));
    // The separator is the files' only: the fields keep their readings.
    QVERIFY(child<QWidget>(w.get(), "cmdSeparador")->toolTip().contains("ficheros"));
  }

  // A long path gives up its middle before the count after it.
  void theStatusBarKeepsTheCountAfterALongPath() {
    // A bare label supplies the metrics of the default font, so that no window has to be built.
    QLabel probe;
    const QFontMetrics fm(probe.font());
    const QString message =
        "Escrito /home/usuaria/estudios/2027/ensayo-piloto/simulaciones/Simulacion.txt: 6.012 líneas";
    // Two thirds of the message's own width, whatever the font: a message of 600 px gets 400 px.
    // The cut is thus forced on any machine.
    const QString fitted = fittedMessage(fm, message, fm.horizontalAdvance(message) * 2 / 3);
    // How much of the end survives depends on the font, so two endings are accepted: with the file
    // name, or with the count alone. The count has to be whole in both.
    QVERIFY2(fitted.endsWith("Simulacion.txt: 6.012 líneas") || fitted.endsWith(": 6.012 líneas"), qPrintable(fitted));
    QVERIFY(fitted.startsWith("Escrito /home/"));
    QVERIFY(fitted.contains(u'…'));
    QVERIFY(fm.horizontalAdvance(fitted) <= fm.horizontalAdvance(message) * 2 / 3);
    // With more room than the text needs, the message comes back unchanged, without an ellipsis.
    QCOMPARE(fittedMessage(fm, message, 10000), message);
  }

  // Runs once, before the first init, and so reads the folder before a test has changed it.
  void initTestCase() { startFolder_ = programSettings().workingFolder(); }

  // Gives each data row the same start: no messages collected, the system's decimal separator, and
  // messages going to shown_ instead of to a box that would wait for a click. A test that wants
  // the real box takes the handler off itself.
  void init() {
    shown_.clear();
    programSettings().chooseSeparator(SeparatorChoice::System);
    setMessageHandler([this](const QString& text) { shown_.append(text); });
    // These runs go ahead whatever their fields are read as: the question
    // before a run with misread fields has tests of its own.
    setReadingQuestion([](const QString&) { return true; });
  }

  // QTest calls this after a failed test too, so a check that returns early does not leave the
  // next test with its handlers or its working folder.
  void cleanup() {
    setMessageHandler({});
    setReadingQuestion({});
    programSettings().setWorkingFolder(startFolder_);
  }

  // --- The separator -------------------------------------------------------

  void underTheCLocaleTheWindowsUseTheDecimalComma_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("Form1") << "Form1";
    QTest::newRow("Form2") << "Form2";
    QTest::newRow("Form3") << "Form3";
  }
  void underTheCLocaleTheWindowsUseTheDecimalComma() {
    QFETCH(QString, window);
    // The texts expected below are right only where the system settings give a comma. Checking
    // that first makes a different setup fail here, with its cause in plain view.
    QCOMPARE(programSettings().systemRegional().decimal, u',');
    std::unique_ptr<QWidget> w(makeWindow(window));
    QCOMPARE(child<QPushButton>(w.get(), "cmdSeparador")->text(), "Separador decimal (ficheros): ','");
    // The default texts read as they are written.
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
      QVERIFY2(!isMarkedMisread(e), qPrintable(e->objectName() + ": " + e->toolTip()));
  }

  void theChosenSeparatorIsTheOneTheRunWrites() {
    QTemporaryDir dir;
    Form2 f;
    setField(&f, "txtBaseDatos", dir.filePath("p.txt"));
    // The separator changes after the window has been built, so the run has to take it from the
    // settings as they stand when it starts.
    programSettings().chooseSeparator(SeparatorChoice::Point);
    click(&f, "Command2");
    QVERIFY(shown_.isEmpty());
    QFile file(dir.filePath("p.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // This is the start of the first data line. The next check begins there, to leave out the
    // header, and ends at the first '\r', so the search for a comma covers that single line.
    QVERIFY(data.contains("1 1 1 1 "));
    QVERIFY(!data.mid(data.indexOf("1 1 1 1 ")).split('\r').first().contains(','));
  }

  // --- Output fields ------------------------------------------------------

  void outputFieldsShowTheirWholeText_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("mu");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("expected");
    // The slope is the effect at the visit divided by the visit's time, which the test sets to 3:
    // -1 / 3 is shown with seven significant digits as -0,3333333. The sign makes this the longer
    // text.
    QTest::newRow("negative slope") << "cmdScripts"
                                    << "txtFijaVisita"
                                    << "18"
                                    << "-1"
                                    << "-0,3333333";
    // 37037034 / 3 is 12345678, one digit more than the seven shown, so the text changes to the
    // exponent form: 1,234568E+07.
    QTest::newRow("exponent form") << "cmdScripts"
                                   << "txtFijaVisita"
                                   << "18"
                                   << "37037034"
                                   << "1,234568E+07";
    QTest::newRow("alfa") << "cmdScripts"
                          << "txtAlfa"
                          << "18,123456"
                          << "3"
                          << "18,123456";
    QTest::newRow("treatment slope") << "cmdScripts"
                                     << "txtParTrat(2)"
                                     << "18"
                                     << "3"
                                     << "0,3333333";
    // The same numbers as in the first row, but through the data run: both buttons have to fill
    // the output field alike.
    QTest::newRow("run's slope") << "Command2"
                                 << "txtFijaVisita"
                                 << "18"
                                 << "-1"
                                 << "-0,3333333";
  }
  void outputFieldsShowTheirWholeText() {
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, mu);
    QFETCH(QString, effect);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Form3 f;
    // The window is shown so that the layout gives the boxes their real widths; the last check
    // measures them.
    f.show();
    // This is a multi-line box, not a line edit, so it is filled directly. The closing slash makes
    // the path a folder; without it the last part would become the start of the script files'
    // names.
    child<QPlainTextEdit>(&f, "txtPath")->setPlainText(dir.path() + "/");
    setField(&f, "txtBaseDatos", dir.filePath("d.txt"));
    setField(&f, "Mu", mu);
    setField(&f, "txtVisita(1)", "3");
    setField(&f, "txtEfectoMedioVisita(1)", effect);
    click(&f, command);
    auto* box = child<QLineEdit>(&f, field);
    QCOMPARE(box->text(), expected);
    QCOMPARE(box->cursorPosition(), 0);  // the start, sign included, in view
    QCOMPARE(box->toolTip(), expected);
    // Compares the pixels the text takes with the room inside the frame. On failure the message
    // gives the room first and the width of the text second.
    QVERIFY2(
        box->fontMetrics().horizontalAdvance(expected) <= textRoom(box),
        qPrintable(QString("%1 px for %2 px").arg(textRoom(box)).arg(box->fontMetrics().horizontalAdvance(expected))));
  }

  // --- What a run wrote ---------------------------------------------------

  void theStatusBarSaysWhatWasWritten_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("expected");
    // Their replicates share the patients' effects, and say so.
    const QString shared =
        ". Aviso: las réplicas y los grupos comparten los efectos de los pacientes "
        "(chkEfectosIndependientes=0)";
    // The counts take in the header. Here that is one line and 800 data lines; Form1's 40 patients
    // at ten visits make 400 lines a replicate, so this is two replicates.
    QTest::newRow("Form1") << "Form1"
                           << "datos.txt: 801 líneas. Aviso: las réplicas comparten los efectos de los "
                              "pacientes (chkEfectosIndependientes=0)";
    // Two header lines and 300 data lines: 5 groups of 10 patients at 3 visits make 150 a
    // replicate, twice.
    QTest::newRow("Form2") << "Form2"
                           << "datos.txt: 302 líneas" + shared;
    // The fourth digit brings in the grouping point, so this row also checks how a count in the
    // thousands is written.
    QTest::newRow("Form3") << "Form3"
                           << "datos.txt: 1.502 líneas" + shared;
  }
  void theStatusBarSaysWhatWasWritten() {
    QFETCH(QString, window);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    std::unique_ptr<QWidget> w(makeWindow(window));
    WindowStatus* status = windowStatus(w.get());
    QVERIFY(status);
    // A relative path lands in the working folder, which the status bar shows.
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    // The folder was changed after the window had been built, so this holds only if an existing
    // window follows the setting.
    QVERIFY(child<QPushButton>(w.get(), "cmdCarpeta")->toolTip().contains(dir.path()));
    setField(w.get(), "txtBaseDatos", "datos.txt");
    // There is nothing to plot until a run has written its file. The same button is looked at
    // again after the run.
    QVERIFY(!child<QPushButton>(w.get(), "cmdGrafico")->isEnabled());
    click(w.get(), "Command2");
    QCOMPARE(status->currentMessage(), "Escrito " + dir.path() + "/" + expected);
    QVERIFY(QFile::exists(dir.filePath("datos.txt")));
    QVERIFY(child<QPushButton>(w.get(), "cmdGrafico")->isEnabled());
    // The messages are the runs' own: none for the model windows, Form3's one.
    QCOMPARE(shown_.size(), window == "Form3" ? 1 : 0);
  }

  void aFailedRunLeavesNoSuccessBehind() {
    QTemporaryDir dir;
    Form2 f;
    setField(&f, "txtBaseDatos", dir.filePath("d.txt"));
    // A first run that succeeds puts a message into the status bar; without it, the empty bar at
    // the end would prove nothing.
    click(&f, "Command2");
    QVERIFY(windowStatus(&f)->currentMessage().startsWith("Escrito"));
    setField(&f, "txtBaseDatos", dir.filePath("no/such/d.txt"));
    click(&f, "Command2");
    // The run that succeeded shows no box in this window, so the single message is that of the
    // failure.
    QCOMPARE(shown_.size(), 1);
    QVERIFY(windowStatus(&f)->currentMessage().isEmpty());
  }

  void theFolderButtonChangesTheWorkingFolder() {
    QTemporaryDir dir;
    Form1 f;
    // Answers in place of the folder dialog. The lambda refers to the local dir, so it is taken
    // off right after the click, ahead of the checks that could return early.
    WindowStatus::setFolderChooser([&](QWidget*, const QString&) { return dir.path(); });
    click(&f, "cmdCarpeta");
    WindowStatus::setFolderChooser({});
    QCOMPARE(programSettings().workingFolder(), QDir(dir.path()).absolutePath());
    QVERIFY(child<QPushButton>(&f, "cmdCarpeta")->text().contains("Carpeta de trabajo"));
  }

  void scriptsSayWhereTheyWentInTheStatusBar() {
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    Form3 f;
    // With no slash, "s_" is not a folder but the start of each file name, and being relative it
    // is completed with the working folder: dir + "/s_" + "FuncioCondicio.vbs".
    child<QPlainTextEdit>(&f, "txtPath")->setPlainText("s_");
    click(&f, "cmdScripts");
    // The box says where the four files went.
    const QString at = dir.path() + "/s_";
    QCOMPARE(shown_, QStringList{"Se ha generado correctamente el proceso\n\nFicheros escritos:\n" + at +
                                 "FuncioCondicio.vbs\n" + at + "FuncioInicialitzacio.vbs\n" + at +
                                 "FuncioIteracio.vbs\n" + at + "FuncioTempsSalt.vbs"});
    QCOMPARE(windowStatus(&f)->currentMessage(), "Escritos los ficheros de script " + at + "FuncioCondicio.vbs, " + at +
                                                     "FuncioInicialitzacio.vbs, " + at + "FuncioIteracio.vbs, " + at +
                                                     "FuncioTempsSalt.vbs");
    QVERIFY(QFile::exists(dir.filePath("s_FuncioIteracio.vbs")));
  }

  // --- Failures -----------------------------------------------------------

  void aFailureNamesItsFieldAndFocusesIt() {
    Form1 f;
    f.show();
    // Only an active window has a focus widget. Without this wait, QApplication::focusWidget()
    // could still be null at the checks below.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The focus starts on another field, so finding it on txtSdv(1) afterwards shows that the
    // failure moved it.
    child<QLineEdit>(&f, "txtNumCasos")->setFocus();
    // The body of the run is replaced by one that throws straight away. inControl attaches the
    // control's name to the error; runTrapped catches it and returns false, and the name comes out
    // in the message as the field's caption.
    const bool ok = runFromWindow(f.controls(), [](const WindowState&, RunEnvironment& env) {
      return runTrapped(env.screen,
                        [] { throw RunError(ErrorKind::TypeMismatch, u"'' no es un número").inControl(u"txtSdv(1)"); });
    });
    QVERIFY(!ok);
    QCOMPARE(shown_, QStringList{"Se ha producido el error: No coinciden los tipos: '' no es un número"
                                 "\n\nCampo: Sdv de b0i"});
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&f, "txtSdv(1)"));

    // Without a field the message is the run's own and the focus stays.
    shown_.clear();
    runFromWindow(f.controls(), [](const WindowState&, RunEnvironment& env) {
      return runTrapped(env.screen, [] { fail(ErrorKind::DivisionByZero); });
    });
    QCOMPARE(shown_, QStringList{"Se ha producido el error: División por cero"});
    // Still the field of the first failure: an error that names no control must not move the
    // focus.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&f, "txtSdv(1)"));
  }

  // Each window's runs: the field whose text could not be read is named by
  // its caption under the run's own message, and has the focus afterwards.
  void eachRunNamesAndFocusesTheFieldItCouldNotRead_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    // The empty text is quoted in the message as '', so the user can tell that the field is blank
    // and not just wrong.
    QTest::newRow("viral load, first line") << "Form1"
                                            << "Command2"
                                            << "txtSdv(1)"
                                            << ""
                                            << "Se ha producido el error: No coinciden los tipos: '' no es un número"
                                            << "Sdv de b0i";
    // "2" is a perfectly readable number. The run gets past reading and stops at the bound of 3,
    // yet it still has to name the field.
    QTest::newRow("viral load, before the file")
        << "Form1"
        << "Command2"
        << "txtNumVariables"
        << "2"
        << "Se ha producido el error: Subíndice fuera del intervalo: el ejemplo necesita al menos 3 variables "
           "(términos aleatorios)"
        << "Nº de Variables a Simular";
    // 1e400 is well formed but above the largest 64-bit floating point number, about 1.8e308, so
    // it is reported as an overflow and not as text that is no number.
    QTest::newRow("general model, first line")
        << "Form2"
        << "Command2"
        << "Mu"
        << "1e400"
        << "Se ha producido el error: Desbordamiento: el número no cabe en 64 bits"
        << "Media general (alfa)";
    // The time of a visit is a divisor, so a 0 is read without trouble and fails later, in the
    // division.
    QTest::newRow("general model, before the file")
        << "Form2"
        << "Command2"
        << "txtVisita(1)"
        << "0"
        << "Se ha producido el error: División por cero: el tiempo de la visita V1 es 0"
        << "Tiempo de V1";
    QTest::newRow("simulator interface, before the file")
        << "Form3"
        << "Command2"
        << "txtNumGrupos"
        << "6"
        << "Se ha producido el error: Subíndice fuera del intervalo: hay como máximo 5 tratamientos (grupos)"
        << "Nº de Tratamientos (Grupos)";
    // Here the level reads well but lies outside 0 to 1. The next row gives text that cannot be
    // read, which has to produce a different message for the same field.
    QTest::newRow("power study, its level")
        << "Form2"
        << "cmdPotencia"
        << "txtNivel"
        << "2"
        << "Se ha producido el error: Llamada a procedimiento o argumento no válidos: el nivel de significación "
           "(txtNivel) debe estar entre 0 y 1"
        << "Nivel de significación";
    QTest::newRow("power study, a level that is no number")
        << "Form2"
        << "cmdPotencia"
        << "txtNivel"
        << "cinco"
        << "Se ha producido el error: No coinciden los tipos: el nivel de significación (txtNivel) no es un "
           "número: 'cinco'"
        << "Nivel de significación";
    QTest::newRow("trial by visits' power study, its level")
        << "FormVisitas"
        << "cmdPotencia"
        << "txtNivel"
        << "2"
        << "Se ha producido el error: Llamada a procedimiento o argumento no válidos: el nivel de significación "
           "(txtNivel) debe estar entre 0 y 1"
        << "Nivel de significación";
    // The folder does not exist under the temporary working folder. The message quotes the path as
    // it was typed, not the completed one.
    QTest::newRow("power study, its results file")
        << "Form2"
        << "cmdPotencia"
        << "txtResultados"
        << "no/existe/r.csv"
        << "Se ha producido el error: No se ha encontrado la ruta de acceso: 'no/existe/r.csv'"
        << "Fichero de resultados";
    // The script button has a fixed message without the cause, so the caption under it is what
    // tells the user where to look.
    QTest::newRow("scripts") << "Form3"
                             << "cmdScripts"
                             << "txtNumVisitas"
                             << "tres"
                             << "Se ha producido un error"
                             << "Nº de visitas";
  }
  void eachRunNamesAndFocusesTheFieldItCouldNotRead() {
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    std::unique_ptr<QWidget> f(makeWindow(window));
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // The scripts go into the temporary folder by an absolute path; the other commands reach it
    // through the working folder.
    if (command == "cmdScripts") child<QPlainTextEdit>(f.get(), "txtPath")->setPlainText(dir.path() + "/");
    setField(f.get(), field, text);
    // The focus is put on the button first, as it would be after a real press, so that the failure
    // has to carry it to the field.
    child<QWidget>(f.get(), command)->setFocus();
    click(f.get(), command);
    // Comparing with a list of one text also checks that a failure is told once: a second message
    // would make the lists differ.
    QCOMPARE(shown_, QStringList{message + "\n\nCampo: " + caption});
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(f.get(), field));
  }

  // Dropout by the value needs "Abandono definitivo": without it each run
  // says so, names the option, and writes nothing.
  void aMechanismByTheValueWithoutMonotoneDropoutIsRefusedBeforeAnyFile_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption");
    QTest::newRow("general model, MAR") << "Form2"
                                        << "Command2"
                                        << "optMecanismo(2)"
                                        << "Según el último valor observado (MAR)";
    QTest::newRow("power study, MNAR") << "Form2"
                                       << "cmdPotencia"
                                       << "optMecanismo(3)"
                                       << "Según el valor actual no observado (MNAR)";
    QTest::newRow("simulator interface, MAR") << "Form3"
                                              << "Command2"
                                              << "optMecanismo(2)"
                                              << "Según el último valor observado (MAR)";
  }
  void aMechanismByTheValueWithoutMonotoneDropoutIsRefusedBeforeAnyFile() {
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(QString, option);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    std::unique_ptr<QWidget> f(makeWindow(window));
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    click(f.get(), option);
    click(f.get(), command);
    QCOMPARE(shown_, QStringList{"Se ha producido el error: Llamada a procedimiento o argumento no válidos: el "
                                 "abandono según el último valor observado (MAR) o según el valor actual (MNAR) "
                                 "necesita «Abandono definitivo» (chkAbandonoDefinitivo=1): en el abandono "
                                 "intermitente el paciente vuelve\n\nCampo: " +
                                 caption});
    // The refusal has to come before the output is opened. Even an empty file left in the folder
    // would fail this.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    // Monotone, the same choice runs.
    shown_.clear();
    click(f.get(), "chkAbandonoDefinitivo");
    // Only the rows of the data run go on to a whole run. For the power study the refusal is the
    // part being checked.
    if (command == "Command2") {
      click(f.get(), command);
      // The window keeps its default file name, which is relative and so lands in the temporary
      // working folder.
      QVERIFY(QFile::exists(dir.filePath("Simulacion.txt")));
    }
  }

  void fieldCaptions_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("main b0i sd") << "Form1"
                                 << "txtSdv(1)"
                                 << "Sdv de b0i";
    QTest::newRow("main error mean") << "Form1"
                                     << "txtMedia(0)"
                                     << "Media de eij";
    // Form1 numbers the cells on and above the diagonal, row by row: 1,1 1,2 1,3 2,2 2,3 3,3. The
    // fifth is 2,3.
    QTest::newRow("main cell") << "Form1"
                               << "txtCov(5)"
                               << "Celda 2,3 de la matriz";
    QTest::newRow("general slope sd") << "Form2"
                                      << "txtSdv(2)"
                                      << "Sdv de b1i";
    // The same caption as the row before, under another index: the slope is number 2 in Form2 and
    // number 1 in Form3. That is why the caption needs the window's name as well as the control's.
    QTest::newRow("simulator slope sd") << "Form3"
                                        << "txtSdv(1)"
                                        << "Sdv de b1i";
    // In Form2 cell 2,2 is number 4, as in a 2 by 2 matrix counted whole: 1,1 1,2 2,1 2,2. Form1's
    // count, which skips the cells below the diagonal, would not give this.
    QTest::newRow("general diagonal") << "Form2"
                                      << "txtCov(4)"
                                      << "Celda 2,2 de la matriz";
    QTest::newRow("visit time") << "Form2"
                                << "txtVisita(3)"
                                << "Tiempo de V3";
    // These controls count from 0 while the caption counts from 1, so index 0 is treatment 1.
    // Visit times, in contrast, carry the same number in both.
    QTest::newRow("effect size") << "Form3"
                                 << "txtEffectSize(0)"
                                 << "Effect Size del Tratamiento 1";
    QTest::newRow("error sd") << "Form2"
                              << "txtSdvError"
                              << "Sdv del error";
    // A control without a caption gets its own name back, so a message still has something to
    // show.
    QTest::newRow("unknown") << "Form2"
                             << "txtNoExiste"
                             << "txtNoExiste";
  }
  void fieldCaptions() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QCOMPARE(fieldCaption(window, control), caption);
  }

  void boxesCarryTheirIcon_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("icon");
    QTest::newRow("failure") << "Command2"
                             << "no/such/folder/d.txt" << int(QMessageBox::Critical);
    QTest::newRow("success") << "Command2"
                             << "d.txt" << int(QMessageBox::Information);
    QTest::newRow("scripts failure") << "cmdScripts"
                                     << "" << int(QMessageBox::Critical);
  }
  void boxesCarryTheirIcon() {
    QFETCH(QString, command);
    QFETCH(QString, path);
    QFETCH(int, icon);
    // init sends the messages to shown_; with that handler in place no box would open and there
    // would be no icon to read.
    setMessageHandler({});
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    Form3 f;
    f.show();
    setField(&f, "txtBaseDatos", path);
    // The path column means nothing to the scripts. A visit at time 0 makes them fail instead, as
    // the slope is divided by it.
    if (command == "cmdScripts") setField(&f, "txtVisita(1)", "0");
    // No icon has the value -1, so a box that never appears fails the comparison at the end.
    int seen = -1;
    // Set up before the click, because the box holds the click until it is closed; the callback
    // reads the icon and then presses Ok to let it go on.
    whenMessageBox([&](QMessageBox* box) {
      seen = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    click(&f, command);
    QCOMPARE(seen, icon);
  }

  // --- Tab order ----------------------------------------------------------

  // An option group is one stop, at its first option; the arrows move in it.
  void tabFollowsTheReadingOrder_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    // The beginning shared by Form2 and Form3. Each list below starts from its own copy, so what
    // is added to one does not show up in the other.
    QStringList general = {"chkModelMixte",
                           "txtNumCasos",
                           "chkNumPac",
                           "txtNumReplicas",
                           "txtAbanonosGenerales",
                           "txtSemilla",
                           "chkEfectosIndependientes",
                           "chkAbandonoDefinitivo",
                           "optMecanismo(1)",
                           "txtEfectoAbandono"};
    // The rows past the 3 visits are greyed out; so are the treatments past
    // the groups (5 in Form2, 2 in Form3).
    for (int k = 1; k < 3; ++k) general << QString("txtAbandonoVisita(%1)").arg(k);
    general << "Mu"
            << "txtMediaError"
            << "txtSdvError";
    // Gives the stops of the treatment block for the groups in use. The effect and the number of
    // patients count from 0 and the dropout from 1: group 0 gives txtEffectSize(0),
    // txtNumPacGrupo(0), txtAbandonoGrupo(1).
    auto treatments = [](int groups) {
      QStringList middle = {"txtNumGrupos"};
      for (int i = 0; i < groups; ++i)
        middle << QString("txtEffectSize(%1)").arg(i) << QString("txtNumPacGrupo(%1)").arg(i)
               << QString("txtAbandonoGrupo(%1)").arg(i + 1);
      return middle;
    };
    QStringList form2 = general;
    // Tab meets an option group at its selected option.
    form2 << "Command2"
          << "txtBaseDatos"
          << "cmdExaminarBaseDatos"
          << "optFormato(1)"
          << "chkGuardarDiseno"
          << "optAnalisis(1)"
          << "optGradosLibertad(1)"
          << "optCovarianza(1)"
          << "chkRobusto"
          << "txtNivel"
          << "txtResultados"
          << "cmdExaminarResultados"
          << "txtTamanos"
          << "txtPotenciaObjetivo"
          << "txtCurva"
          << "cmdExaminarCurva"
          << "cmdPotencia"
          << "cmdCurvaPotencia"
          << "cmdRestablecer"
          << "Command1" << treatments(5) << "txtMedia(0)"
          << "txtSdv(0)"
          << "txtCov(1)"
          << "txtCov(2)"
          << "txtMedia(2)"
          << "txtSdv(2)"
          << "txtCov(4)"
          << "optTipusMatriu(2)"
          << "chkVariacionPaciente"
          << "txtSdvModel"
          << "txtCV"
          << "chkCV"
          << "txtNumVisitas";
    // Tab goes across each visit's row before it moves down, and the three fields of a visit are
    // therefore added together. Form3's rows further down have two.
    for (int k = 0; k < 3; ++k)
      form2 << QString("txtVisita(%1)").arg(k) << QString("txtEfectoMedioVisita(%1)").arg(k)
            << QString("txtCorrelacion(%1)").arg(k);
    form2 << "cmdCarpeta"
          << "cmdSeparador";
    QStringList form3 = general;
    form3 << "txtBaseDatos"
          << "cmdExaminarBaseDatos"
          << "optFormato(1)"
          << "chkGuardarDiseno"
          << "Command2"
          << "cmdScripts"
          << "txtPath"
          << "cmdExaminarPath"
          << "cmdRestablecer"
          << "Command1" << treatments(2) << "txtMedia(0)"
          << "txtSdv(0)"
          << "txtCov(1)"
          << "txtCov(2)"
          << "txtMedia(1)"
          << "txtSdv(1)"
          << "txtCov(3)"
          << "optTipusMatriu(2)"
          << "chkVariacionPaciente"
          << "txtSdvModel"
          << "txtCV"
          << "chkCV"
          << "txtNumVisitas"
          << "optTime(1)";
    for (int k = 0; k < 3; ++k) form3 << QString("txtVisita(%1)").arg(k) << QString("txtEfectoMedioVisita(%1)").arg(k);
    form3 << "cmdCarpeta"
          << "cmdSeparador";
    const QStringList form1 = {"txtNumCasos",
                               "txtNumReplicas",
                               "txtNumVariables",
                               "txtSemilla",
                               "chkEfectosIndependientes",
                               "txtFijaIntercept",
                               "txtFijaTratamiento",
                               "txtFijaVisita",
                               "txtMedia(1)",
                               "txtSdv(1)",
                               "txtCov(1)",
                               "txtCov(2)",
                               "txtCov(3)",
                               "txtMedia(2)",
                               "txtSdv(2)",
                               "txtCov(4)",
                               "txtCov(5)",
                               "txtMedia(3)",
                               "txtSdv(3)",
                               "txtCov(6)",
                               "txtMedia(0)",
                               "txtSdv(0)",
                               "optTipusMatriu(1)",
                               "Command2",
                               "txtBaseDatos",
                               "cmdExaminarBaseDatos",
                               "optFormato(1)",
                               "chkGuardarDiseno",
                               "Command3",
                               "cmdMoeloGeneral",
                               "cmdSimulador",
                               "cmdVisitas",
                               "cmdRestablecer",
                               "cmdCarpeta",
                               "cmdSeparador"};
    QTest::newRow("Form1") << "Form1" << form1;
    QTest::newRow("Form2") << "Form2" << form2;
    QTest::newRow("Form3") << "Form3" << form3;
  }
  void tabFollowsTheReadingOrder() {
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    std::unique_ptr<QWidget> w(makeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The starting point is set by hand, so the test does not depend on where a window puts the
    // focus when it opens.
    child<QWidget>(w.get(), order.first())->setFocus();
    QStringList met = {QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
      // Each Tab goes to the widget that has the focus at that moment, and the names met are
      // collected first and compared as a whole. A wrong stop then shows up as the first index at
      // which the lists differ.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      met << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(met, order);
  }

  // --- Long runs ----------------------------------------------------------

  // Cancelling is information, not a failure; the plot stays at hand once the
  // file holds the whole first replicate.
  void aCancelledRunKeepsItsWholeLinesAndSaysSo_data() {
    QTest::addColumn<QString>("cases");
    QTest::addColumn<bool>("plottable");
    QTest::newRow("within replicate 1") << "30000" << false;  // 1.5 million lines a replicate
    QTest::newRow("after replicate 1") << "2" << true;        // 100 lines a replicate
  }
  void aCancelledRunKeepsItsWholeLinesAndSaysSo() {
    QFETCH(QString, cases);
    QFETCH(bool, plottable);
    QTemporaryDir dir;
    Form2 f;
    f.show();
    const QString path = dir.filePath("largo.txt");
    setField(&f, "txtBaseDatos", path);
    // With 2 cases a replicate is only 100 lines, so it is the 32000 replicates, 3.2 million
    // lines, that keep the run going long enough to be cancelled.
    setField(&f, "txtNumReplicas", "32000");
    setField(&f, "txtNumCasos", cases);
    setField(&f, "txtNumVisitas", "10");
    // The box comes up at once instead of after its usual delay, which is put back to 500 right
    // after the run, before the checks.
    setProgressDelay(0);
    // The cancel waits until the file has passed 100000 bytes. At some 20 bytes a line that is
    // about 5000 lines: well beyond a replicate of 100, and far short of one of 1.5 million. This
    // is what separates the two rows.
    cancelWhenProgressShows(nullptr, nullptr, [&] { return QFileInfo(path).size() > 100000; });
    click(&f, "Command2");
    setProgressDelay(500);
    // The request to stop must be used up by the run it ended. Left standing, it would stop the
    // next run at its first look.
    QCOMPARE(interruptionCause(), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY(data.size() > 0);
    // A cancel must not cut a line in half, so what is kept ends with a complete line end.
    QVERIFY(data.endsWith("\r\n"));
    // Counts line ends in the file itself, header lines included, and so checks the number in the
    // message against what is on disk.
    const qint64 lines = data.count('\n');
    const QString said = QString("Cancelado: %1 conserva %2 líneas enteras").arg(path, groupedCount(lines));
    QCOMPARE(shown_, QStringList{said});
    QCOMPARE(windowStatus(&f)->currentMessage(), said);
    // The busy pointer must be undone on this way out as well, or the program would go on looking
    // occupied.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(child<QPushButton>(&f, "cmdGrafico")->isEnabled(), plottable);
    if (plottable) {
      const TrialPlot plot = windowStatus(&f)->showPlot()->plot();
      QVERIFY2(plot.problem.isEmpty(), qPrintable(plot.problem));
      // 5 groups x 2 patients x 10 visits = 100 lines: the plot takes the first replicate and
      // leaves the rest of the file unread.
      QCOMPARE(plot.linesRead, 5 * 2 * 10);
    }
    // The window answers again, and the next run is whole.
    setField(&f, "txtNumReplicas", "1");
    setField(&f, "txtNumCasos", "2");
    click(&f, "Command2");
    QVERIFY(windowStatus(&f)->currentMessage().startsWith("Escrito "));
  }

  void aCancelIsShownWithTheInformationIcon() {
    setMessageHandler({});
    Form1 f;
    f.show();
    QTemporaryDir dir;
    setField(&f, "txtBaseDatos", dir.filePath("nunca.txt"));
    int icon = -1;
    QString text;
    setProgressDelay(0);
    cancelWhenProgressShows();
    whenMessageBox([&](QMessageBox* box) {
      icon = box->icon();
      text = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    // The body of the run is replaced by a wait that opens no file, so the cancel comes before
    // anything has been written and the message has to say so.
    runWritingDataFile(
        f.controls(),
        [](const WindowState&, RunEnvironment& env) {
          return runTrapped(env.screen, [] {
            for (;;) {
              // The only way out of this endless loop: pressing cancel has to make this call
              // throw, and runTrapped then ends the run.
              throwIfInterrupted();
              QThread::msleep(1);
            }
          });
        },
        DataFileKind::ViralLoad);
    setProgressDelay(500);
    QCOMPARE(icon, int(QMessageBox::Information));
    QCOMPARE(text, "Cancelado: no se ha escrito " + dir.filePath("nunca.txt"));
  }

  // The first whole lines of a data file tell whether replicate 1 is done.
  void theFirstReplicateIsWholeOnceALaterOneBegins_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("whole");
    QTest::newRow("header only") << QByteArray("REPLICA, INDIVIDUO\r\n") << false;
    // Nothing after replicate 1 has been seen, so there is no telling whether more of its lines
    // were to come. The answer is no, even though the lines are complete.
    QTest::newRow("replicate 1") << QByteArray("h\r\n1 1 1 0 5,2\r\n1 1 1 1 5,3\r\n") << false;
    QTest::newRow("replicate 2 begun") << QByteArray("h\r\n1 1 1 0 5,2\r\n2 1 1 0 5,3\r\n") << true;
    // The last line has no line end, so it may have been cut, and its "2" does not count as the
    // start of a later replicate.
    QTest::newRow("a cut last line") << QByteArray("h\r\n1 1 1 0 5,2\r\n2 1 1 0 5") << false;
    // The number is read to the end of its field: looking at the first character alone would take
    // 12 for replicate 1.
    QTest::newRow("replicate 12") << QByteArray("h\r\n12 3 2 1 .\r\n") << true;
    QTest::newRow("csv") << QByteArray("replica,paciente\r\n3,1,1,1,1,0,4.7\r\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void theFirstReplicateIsWholeOnceALaterOneBegins() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    QFile f(dir.filePath("d.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    // Closed before the check, so that the buffered bytes are on disk when the function opens the
    // file by its name.
    f.close();
    QCOMPARE(firstReplicateWhole(dir.filePath("d.txt")), whole);
  }

  void theWindowHoldsBackInputWhileItsRunWorks() {
    QTemporaryDir dir;
    Form1 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* cases = child<QLineEdit>(&f, "txtNumCasos");
    // The field holds "40" and has the focus, so a key that gets through during the run would
    // change its text.
    cases->setFocus();
    const QString path = dir.filePath("lento.txt");
    // What a second run would write; the run below writes its own file.
    setField(&f, "txtBaseDatos", dir.filePath("otro.txt"));
    int runs = 0;
    bool tried = false;
    setProgressDelay(60000);  // no progress box: the window alone
    // Fires from the event loop while the run below is at work. It plays the user who types and
    // clicks in the meantime, and then ends the run.
    QTimer::singleShot(30, [&] {
      // A click on the run button and typing, as the window system delivers them.
      QTest::keyClick(f.windowHandle(), Qt::Key_9);
      QPushButton* run = child<QPushButton>(&f, "Command2");
      QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, run->mapTo(&f, run->rect().center()));
      tried = true;
      requestInterruption(SIGINT);  // ends the run below
    });
    const bool ok = runWritingDataFile(
        f.controls(),
        [&](const WindowState&, RunEnvironment& env) {
          // Counts starts of this body only. A second run started from the button would do the
          // button's own work, and would show itself by writing otro.txt.
          ++runs;
          return runTrapped(env.screen, [&] {
            BusyPointer busy(env.screen);
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly)) fail(ErrorKind::PathNotFound);
            // With a pause of 1 ms each, the lines would take at least 100 seconds, so the timer's
            // callback is sure to find the run still going.
            for (int i = 0; i < 100000; ++i) {
              throwIfInterrupted();
              out.write("1 2 3\r\n");
              QThread::msleep(1);
            }
          });
        },
        DataFileKind::ViralLoad);
    // Takes back the request made in the callback. It comes before the checks, since a request
    // left standing would stop the runs of later tests.
    requestInterruption(0);
    setProgressDelay(500);
    // Shows that the key and the click were really sent during the run. Without this, the checks
    // that nothing happened would pass for the wrong reason.
    QVERIFY(tried);
    QVERIFY(!ok);
    QCOMPARE(runs, 1);
    QVERIFY(!QFile::exists(dir.filePath("otro.txt")));
    QCOMPARE(cases->text(), "40");
    QVERIFY(!QGuiApplication::overrideCursor());
    // Afterwards the window takes input again.
    QTest::keyClick(f.windowHandle(), Qt::Key_9);
    // "40" with one 9 after it. The key sent during the run was dropped and not kept for later, or
    // there would be two.
    QCOMPARE(cases->text(), "409");
  }

  void aRunCancelledBeforeItsFileLeavesTheFileAsItWas() {
    QTemporaryDir dir;
    Form1 f;
    const QString path = dir.filePath("previo.txt");
    setField(&f, "txtBaseDatos", path);
    auto waitForCancel = [](const WindowState&, RunEnvironment& env) {
      return runTrapped(env.screen, [] {
        for (;;) {
          throwIfInterrupted();
          QThread::msleep(1);
        }
      });
    };
    // The pass without a file has to come first: a cancelled run leaves none behind, whereas the
    // second pass creates the file and it stays.
    for (const bool existed : {false, true}) {
      if (existed) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antes\r\n");
      }
      setProgressDelay(0);
      cancelWhenProgressShows();
      QVERIFY(!runWritingDataFile(f.controls(), waitForCancel, DataFileKind::ViralLoad));
      setProgressDelay(500);
      // The two messages tell the user whether a file is there at all: either nothing was written,
      // or the earlier file is untouched.
      QCOMPARE(windowStatus(&f)->currentMessage(),
               existed ? "Cancelado: " + path + " sigue como estaba" : "Cancelado: no se ha escrito " + path);
    }
  }

  // --- The plot -----------------------------------------------------------

  void thePlotShowsTheFirstReplicate_data() {
    QTest::addColumn<QString>("dropout");
    QTest::newRow("no dropout") << "0";
    QTest::newRow("half dropout") << "50";
  }
  void thePlotShowsTheFirstReplicate() {
    QFETCH(QString, dropout);
    QTemporaryDir dir;
    Form2 f;
    const QString path = dir.filePath("d.txt");
    setField(&f, "txtBaseDatos", path);
    setField(&f, "txtNumCasos", "3");
    setField(&f, "txtNumGrupos", "2");
    setField(&f, "txtAbanonosGenerales", dropout);
    // A set seed makes the random draws repeat, so the row with dropout has the same gaps each
    // time it runs.
    machine().reseed(7);
    click(&f, "Command2");
    PlotWindow* window = windowStatus(&f)->showPlot();
    QVERIFY(window);
    const TrialPlot& plot = window->plot();
    QVERIFY2(plot.problem.isEmpty(), qPrintable(plot.problem));
    // 2 groups x 3 patients x 3 visits = 18. Lines without a value count too, so both rows expect
    // the same number.
    QCOMPARE(plot.linesRead, 2 * 3 * 3);
    QVERIFY(!plot.sampled);

    // The file itself, replicate 1: per patient the runs of visits with a value.
    std::map<std::pair<int, int>, QList<QList<QPointF>>> pieces;
    // True while the visit last seen for a patient had no value. After the loop it therefore tells
    // whether the patient's final visit is empty.
    std::map<std::pair<int, int>, bool> gap;
    std::map<std::pair<int, double>, QList<double>> values;
    // The times of Form2's three visits, in the order in which each patient's lines come.
    const double times[] = {0, 1, 3};
    // The visit is found by counting lines, three to a patient. This works because a visit without
    // a value still has its line, with "." in it.
    int visit = 0;
    for (const DataLine& d : dataLines(path, 2)) {
      if (d.replicate != 1) break;
      const double t = times[visit++ % 3];
      auto& p = pieces[{d.group, d.patient}];
      if (d.missing) {
        gap[{d.group, d.patient}] = true;
        continue;
      }
      // A new piece begins at the first value and after each gap. Values at visits 1 and 3 with
      // none at visit 2 give two pieces of one point each, which the plot must not join.
      if (p.isEmpty() || gap[{d.group, d.patient}]) p.append(QList<QPointF>());
      gap[{d.group, d.patient}] = false;
      p.last().append(QPointF(t, d.value));
      values[{d.group, t}].append(d.value);
    }
    // A patient without a single value still counts as one of the 2 x 3, with no pieces.
    QCOMPARE(plot.patients.size(), qsizetype(6));
    for (const PatientTrajectory& t : plot.patients) {
      const auto& expected = pieces[{t.group, t.patient}];
      // Marked where it left: its last value, when its last visit has none.
      const bool left = gap[{t.group, t.patient}] && !expected.isEmpty();
      QCOMPARE(t.left.has_value(), left);
      if (left) QCOMPARE(t.left->x(), expected.last().last().x());
      QCOMPARE(t.pieces.size(), expected.size());
      for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(t.pieces[i].size(), expected[i].size());
        for (qsizetype j = 0; j < expected[i].size(); ++j) {
          // The times are compared as equal, whereas the values, which went through the text of
          // the file, are allowed to differ by rounding in the fifth decimal.
          QCOMPARE(t.pieces[i][j].x(), expected[i][j].x());
          QVERIFY(std::abs(t.pieces[i][j].y() - expected[i][j].y()) < 1e-5);
        }
      }
    }
    QCOMPARE(plot.groups.size(), qsizetype(2));
    for (const GroupMeans& g : plot.groups) {
      for (const QPointF& m : g.observed) {
        // A double serves as a key here because 0, 1 and 3 are held exactly, so the plot's x finds
        // the same entry that the lines were stored under.
        const QList<double>& v = values[{g.group, m.x()}];
        double sum = 0;
        for (double x : v) sum += x;
        QVERIFY(std::abs(m.y() - sum / v.size()) < 1e-5);
      }
      // Formula 1: alfa + (visit slope + treatment slope) x time, the slopes
      // 3 and 0 or 1 per unit of time.
      QVERIFY(!g.expected.isEmpty());
      // For group 2 at time 3 this is 8.34 + (3 + 1) x 3 = 20.34, and for group 1 it is 8.34 + 3 x
      // 3 = 17.34.
      for (const QPointF& e : g.expected) QVERIFY(std::abs(e.y() - (8.34 + (3 + (g.group - 1)) * e.x())) < 1e-9);
    }
  }

  void theViralLoadPlotHasBothGroupsAtTheTenVisits() {
    QTemporaryDir dir;
    Form1 f;
    const QString path = dir.filePath("cv.txt");
    setField(&f, "txtBaseDatos", path);
    setField(&f, "txtNumCasos", "5");
    // A mean other than 0 for this random term, so that the expected line is right only if it adds
    // the term's mean.
    setField(&f, "txtMedia(2)", "1");
    click(&f, "Command2");
    const TrialPlot plot = windowStatus(&f)->showPlot()->plot();
    QCOMPARE(plot.patients.size(), qsizetype(5));
    QCOMPARE(plot.linesRead, 50);
    QCOMPARE(plot.groups.size(), qsizetype(2));
    for (const PatientTrajectory& t : plot.patients) {
      // In this window the 5 cases are the whole trial and not the size of a group: patients 1 and
      // 2 make group 1, patients 3 to 5 group 2.
      QCOMPARE(t.group, t.patient <= 2 ? 1 : 2);
      QCOMPARE(t.pieces.size(), qsizetype(1));
      QCOMPARE(t.pieces[0].size(), qsizetype(10));
      QCOMPARE(t.pieces[0].last().x(), 24.0);
    }
    // intercept 8,34 + treatment (k-1) x 0,13 + its mean 1 + visit -0,24 x t.
    for (const GroupMeans& g : plot.groups) {
      QCOMPARE(g.expected.size(), qsizetype(10));
      // For group 2 at the last visit, time 24: 8.34 + 0.13 + 1 - 5.76 = 3.71.
      for (const QPointF& e : g.expected)
        QVERIFY(std::abs(e.y() - (8.34 + (g.group - 1) * 0.13 + 1 - 0.24 * e.x())) < 1e-6);
    }
  }

  void aLongFileIsPlottedFromABoundedSample() {
    QTemporaryDir dir;
    Form2 f;
    const QString path = dir.filePath("d.txt");
    setField(&f, "txtBaseDatos", path);
    click(&f, "Command2");
    // A state with the defaults of Form2's table describes the run just made, since only the file
    // name was changed and the reader gets the path separately.
    WindowState window(form2Table());
    const RegionalSettings comma = RegionalSettings::withDecimal(u',');
    const TrialPlot whole = readTrialPlot(path, DataFileKind::GeneralModel, window, comma);
    QVERIFY(!whole.sampled);
    QCOMPARE(whole.patients.size(), qsizetype(50));
    // Three patients drawn per group; the means still take all ten.
    const TrialPlot few = readTrialPlot(path, DataFileKind::GeneralModel, window, comma, kPlotLineBound, 3);
    QVERIFY(few.sampled);
    // 3 patients x 5 groups are kept for drawing, while the two counts that follow show that the
    // 50 patients and their 150 lines were read.
    QCOMPARE(few.patients.size(), qsizetype(15));
    QCOMPARE(few.patientsRead, 50);
    QCOMPARE(few.linesRead, 150);
    QCOMPARE(few.groups.size(), qsizetype(5));
    // Means taken from the drawn patients alone would differ from those of the whole file; equal
    // means show that the sample limits the drawing and not the arithmetic.
    for (qsizetype g = 0; g < 5; ++g)
      for (qsizetype i = 0; i < whole.groups[g].observed.size(); ++i)
        QCOMPARE(few.groups[g].observed[i], whole.groups[g].observed[i]);
    // Here the limit is on lines, and reading stops at 40 of the 150. The plot has to say that it
    // is partial in this case too.
    const TrialPlot bounded = readTrialPlot(path, DataFileKind::GeneralModel, window, comma, 40);
    QCOMPARE(bounded.linesRead, 40);
    QVERIFY(bounded.sampled);
  }

  // The windows' study controls reach the run: "CSV" writes the CSV file,
  // which the plot reads to the same picture as the text file of the run.
  void theCsvChoiceWritesACsvFileThatPlotsLikeTheText() {
    QTemporaryDir dir;
    Form2 f;
    // Some dropout, so that both formats have to carry visits without a value.
    setField(&f, "txtAbanonosGenerales", "30");
    child<QAbstractButton>(&f, "chkAbandonoDefinitivo")->click();
    child<QAbstractButton>(&f, "chkEfectosIndependientes")->click();
    const QString text = dir.filePath("d.txt"), csv = dir.filePath("d.csv");
    setField(&f, "txtBaseDatos", text);
    click(&f, "Command2");
    child<QAbstractButton>(&f, "optFormato(2)")->click();
    // The name is set after the format, because choosing a format may change the name in this
    // field.
    setField(&f, "txtBaseDatos", csv);
    click(&f, "Command2");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine(), QByteArray("replica,paciente,individuo,grupo,visita,tiempo,valor\r\n"));
    WindowState textWindow(form2Table()), csvWindow(form2Table());
    // The reader learns the format from the window's state, so the state given with the CSV file
    // must have that option on.
    csvWindow.setState(u"optFormato(2)", 1);
    const RegionalSettings comma = RegionalSettings::withDecimal(u',');
    const TrialPlot fromText = readTrialPlot(text, DataFileKind::GeneralModel, textWindow, comma);
    const TrialPlot fromCsv = readTrialPlot(csv, DataFileKind::GeneralModel, csvWindow, comma);
    QVERIFY(fromCsv.problem.isEmpty());
    // The two runs are not reseeded in between, so it is numbers of lines, patients, groups and
    // points that are compared, not single values.
    QCOMPARE(fromCsv.linesRead, fromText.linesRead);
    QCOMPARE(fromCsv.patients.size(), fromText.patients.size());
    QCOMPARE(fromCsv.groups.size(), fromText.groups.size());
    for (qsizetype g = 0; g < fromText.groups.size(); ++g)
      QCOMPARE(fromCsv.groups[g].observed.size(), fromText.groups[g].observed.size());
  }

  void anOpenPlotFollowsTheNextRun() {
    QTemporaryDir dir;
    Form2 f;
    setField(&f, "txtBaseDatos", dir.filePath("d.txt"));
    click(&f, "Command2");
    PlotWindow* window = windowStatus(&f)->showPlot();
    QCOMPARE(window->plot().patients.size(), qsizetype(50));
    setField(&f, "txtNumGrupos", "1");
    click(&f, "Command2");
    // The plot window is the one opened before the second run, and showPlot is not called again:
    // the run itself has to refresh it. One group of 10 patients is left of the 50.
    QCOMPARE(window->plot().patients.size(), qsizetype(10));
  }

  void thePlotSavesAsPngAndSvg() {
    QTemporaryDir dir;
    Form2 f;
    setField(&f, "txtBaseDatos", dir.filePath("d.txt"));
    click(&f, "Command2");
    PlotWindow* window = windowStatus(&f)->showPlot();
    // Answers in place of the save dialog and tells the two buttons apart by the filter they pass.
    // The SVG name comes without its extension, and the file looked for below is plot.svg, so the
    // ending has to be added.
    PlotWindow::setSavePathChooser(
        [&](QWidget*, const QString& filter) { return dir.filePath(filter.startsWith("SVG") ? "plot" : "plot.png"); });
    click(window, "cmdGuardarPng");
    click(window, "cmdGuardarSvg");
    PlotWindow::setSavePathChooser({});
    QImage png(dir.filePath("plot.png"));
    QCOMPARE(png.size(), QSize(1200, 800));
    QFile svg(dir.filePath("plot.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg"));
    QVERIFY(child<QLabel>(window, "lblGuardado")->text().startsWith("Guardado "));
    // Saving into a folder that does not exist returns false instead of claiming success.
    QVERIFY(!savePlotPng(window->plot(), "x", dir.filePath("no/such/plot.png")));
  }

  // --- The result one click away -----------------------------------------

  // "Abrir" and "Abrir carpeta" go with the message of what was written, and
  // hand the desktop the file's and the folder's addresses.
  void theWrittenFileAndItsFolderOpenFromTheStatusBar() {
    QTemporaryDir dir;
    QList<QUrl> opened;
    WindowStatus::setDesktopOpener([&](const QUrl& url) {
      opened.append(url);
      return true;
    });
    Form2 f;
    auto* open = child<QPushButton>(&f, "cmdAbrir");
    auto* folder = child<QPushButton>(&f, "cmdAbrirCarpeta");
    // isHidden and not isVisible, because the window is never shown here: isVisible would be false
    // for each widget in it, whatever the status bar had done.
    QVERIFY(open->isHidden() && folder->isHidden());
    const QString path = dir.filePath("datos.txt");
    setField(&f, "txtBaseDatos", path);
    click(&f, "Command2");
    QVERIFY(!open->isHidden() && !folder->isHidden());
    click(&f, "cmdAbrirCarpeta");
    click(&f, "cmdAbrir");
    // The order is that of the two clicks, folder first. Both addresses are local file URLs with
    // the full path.
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(path)}));
    // A desktop that cannot open it says so.
    WindowStatus::setDesktopOpener([](const QUrl&) { return false; });
    click(&f, "cmdAbrir");
    QCOMPARE(windowStatus(&f)->currentMessage(), "No se ha podido abrir " + path);
    // With the next message the buttons go.
    QVERIFY(open->isHidden() && folder->isHidden());
    // Taken off here because the lambda set first in this test referred to the local list.
    WindowStatus::setDesktopOpener({});

    // The scripts: their folder only.
    Form3 g;
    child<QPlainTextEdit>(&g, "txtPath")->setPlainText(dir.path() + "/s_");
    click(&g, "cmdScripts");
    QVERIFY(child<QPushButton>(&g, "cmdAbrir")->isHidden());
    QVERIFY(!child<QPushButton>(&g, "cmdAbrirCarpeta")->isHidden());
  }

  // Each file field's "…" proposes the name the field holds, with its full
  // path, and takes the name chosen; inside the working folder, a short one.
  void browseButtonsProposeTheCurrentName_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QString>("proposed");  // under the working folder
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("answer");  // under the working folder; empty: the dialog cancelled
    QTest::addColumn<QString>("result");
    // The name chosen has no extension and gets the one of the current format. The full path that
    // the dialog returns is shortened to its part below the working folder.
    QTest::newRow("main window's data file") << "Form1"
                                             << "cmdExaminarBaseDatos"
                                             << "txtBaseDatos"
                                             << "Simulacion.txt" << false << "Simulacion.txt"
                                             << "Texto (*.txt)"
                                             << "sub/nuevo"
                                             << "sub/nuevo.txt";
    // Switching to CSV first renames the default file, so the dialog already proposes
    // Simulacion.csv.
    QTest::newRow("a CSV data file") << "Form2"
                                     << "cmdExaminarBaseDatos"
                                     << "txtBaseDatos"
                                     << "Simulacion.txt" << true << "Simulacion.csv"
                                     << "CSV (*.csv)"
                                     << "otro.csv"
                                     << "otro.csv";
    QTest::newRow("cancelled") << "Form3"
                               << "cmdExaminarBaseDatos"
                               << "txtBaseDatos"
                               << "a/b.txt" << false << "a/b.txt"
                               << "Texto (*.txt)"
                               << ""
                               << "a/b.txt";
    QTest::newRow("results file") << "Form2"
                                  << "cmdExaminarResultados"
                                  << "txtResultados"
                                  << "Potencia.csv" << false << "Potencia.csv"
                                  << "CSV (*.csv)"
                                  << "r/p2.csv"
                                  << "r/p2.csv";
    // An empty field proposes the working folder itself. The folder chosen gets a closing slash,
    // without which "guiones" would be the start of the file names.
    QTest::newRow("scripts folder") << "Form3"
                                    << "cmdExaminarPath"
                                    << "txtPath"
                                    << "" << false << ""
                                    << ""
                                    << "guiones"
                                    << "guiones/";
    // "viejo/s_" is a folder and the start of the names. The dialog deals with the folder only,
    // and "s_" is put back behind the new one.
    QTest::newRow("scripts folder keeps the names' start") << "Form3"
                                                           << "cmdExaminarPath"
                                                           << "txtPath"
                                                           << "viejo/s_" << false << "viejo"
                                                           << ""
                                                           << "nuevo"
                                                           << "nuevo/s_";
  }
  void browseButtonsProposeTheCurrentName() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, csv);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    // Read back from the settings, which may hold the folder in another spelling than the one
    // given; the proposals are built on the stored form.
    const QString work = programSettings().workingFolder();
    std::unique_ptr<QWidget> w(makeWindow(window));
    QWidget* box = child<QWidget>(w.get(), field);
    // The scripts field is a multi-line box and the others are line edits, so writing and reading
    // go by the type found.
    auto setText = [&](const QString& t) {
      if (auto* line = qobject_cast<QLineEdit*>(box)) line->setText(t);
      else qobject_cast<QPlainTextEdit*>(box)->setPlainText(t);
    };
    auto textNow = [&] {
      if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
      return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
    };
    setText(text);
    if (csv) child<QAbstractButton>(w.get(), "optFormato(2)")->click();
    FileRequest asked;
    setFileChooser([&](const FileRequest& r) {
      asked = r;
      // An empty answer is what a cancelled dialog returns, and the field must then keep its text.
      return answer.isEmpty() ? QString() : work + "/" + answer;
    });
    click(w.get(), button);
    setFileChooser({});
    QCOMPARE(asked.proposed, proposed.isEmpty() ? work : work + "/" + proposed);
    // The rows without a filter are those that ask for a folder, so one column decides both
    // expectations.
    QCOMPARE(asked.folder, filter.isEmpty());
    if (filter.isEmpty()) QVERIFY(asked.filter.isEmpty());
    else QVERIFY2(asked.filter.startsWith(filter), qPrintable(asked.filter));
    QCOMPARE(textNow(), result);
  }

  // Choosing CSV proposes the .csv name, and back; other names stay; a
  // design put into the window (not a click) keeps its names.
  void theDataFileNameFollowsTheFormatChosen() {
    Form1 f;
    auto* name = child<QLineEdit>(&f, "txtBaseDatos");
    auto* text = child<QAbstractButton>(&f, "optFormato(1)");
    auto* csv = child<QAbstractButton>(&f, "optFormato(2)");
    csv->click();
    QCOMPARE(name->text(), "Simulacion.csv");
    text->click();
    QCOMPARE(name->text(), "Simulacion.txt");
    // An ending that belongs to neither format is taken as the user's own choice and survives the
    // switch.
    name->setText("datos.dat");
    csv->click();
    QCOMPARE(name->text(), "datos.dat");
    // At this point CSV is chosen, so applying the design really changes the option. Both buttons
    // of the pair are set, as the state holds each of them separately.
    WindowState design = f.controls().snapshot();
    design.setText(u"txtBaseDatos", u"d.txt");
    design.setState(u"optFormato(1)", 1);
    design.setState(u"optFormato(2)", 0);
    f.controls().apply(design);
    QCOMPARE(name->text(), "d.txt");
    QVERIFY(child<QRadioButton>(&f, "optFormato(1)")->isChecked());
  }
};

// Supplies main with a QApplication. The moc output is included below because the class with
// Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
