// The marks on fields a run will read as something else, the question before
// such a run, and the status bar's word on replicates that share patients.

#include "ui/reading_marks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

// The tests replace the message box and the reading question with functions that record their text
// in shown_ and asked_, so that runs go on without a person at the screen. Most then build a
// window, fill it through assign() and look at its marks, at the question asked or at the files
// written.
class ReadingMarksTest : public QObject {
  Q_OBJECT

  QStringList shown_, asked_;
  // What the replaced question answers: true lets the run go on, false stops it. init sets it back
  // to true.
  bool answer_ = true;
  // The program's working folder before any test moved it, restored by cleanup.
  QString startFolder_;

 private slots:
  void initTestCase() { startFolder_ = programSettings().workingFolder(); }

  // Runs before each data row as well as each test. Both functions capture this and are taken away
  // in cleanup.
  void init() {
    shown_.clear();
    asked_.clear();
    answer_ = true;
    programSettings().chooseSeparator(SeparatorChoice::System);
    setMessageHandler([this](const QString& text) { shown_.append(text); });
    setReadingQuestion([this](const QString& text) {
      asked_.append(text);
      return answer_;
    });
  }

  // The folder has to be put back because the run test points it at temporary folders that have
  // been deleted by the time this is called.
  void cleanup() {
    setMessageHandler({});
    setReadingQuestion({});
    programSettings().setWorkingFolder(startFolder_);
  }

  // What the tooltip says is the reading the run makes, under each field's
  // own reading; an empty note: no mark.
  void theMarkStatesTheRunsReading_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("assignments");  // CONTROL=TEXT, boxes as 0 or 1
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("note");
    const QString comma = ",", point = ".";
    // Mu takes the comma as its decimal mark under either separator chosen: 8,34 is read as
    // written even under a point, while in 8.34 the point is dropped and 834 remains.
    QTest::newRow("8,34 under a point is 8,34") << "Form2" << point << QStringList{"Mu=8,34"} << "Mu"
                                                << "";
    QTest::newRow("8.34 under a point is 834") << "Form2" << point << QStringList{"Mu=8.34"} << "Mu"
                                               << "8.34 se lee como 834\n(la coma es el separador decimal)";
    QTest::newRow("8.34 under a comma is 834") << "Form2" << comma << QStringList{"Mu=8.34"} << "Mu"
                                               << "8.34 se lee como 834\n(la coma es el separador decimal)";
    // A point that groups thousands does not change the number meant, so it earns no mark.
    QTest::newRow("a group point") << "Form2" << comma << QStringList{"Mu=1.234,5"} << "Mu"
                                   << "";
    // Dropping the point leaves 05, which is 5: ten times the number the user most likely meant.
    QTest::newRow("0.5 is 5") << "Form2" << point << QStringList{"txtSdvError=0.5"} << "txtSdvError"
                              << "0.5 se lee como 5\n(la coma es el separador decimal)";
    QTest::newRow("an empty decimal field") << "Form2" << comma << QStringList{"txtSdvError="} << "txtSdvError"
                                            << "se lee como 0\n(está vacío)";
    QTest::newRow("words") << "Form2" << comma << QStringList{"txtMediaError=abc"} << "txtMediaError"
                           << "abc se lee como 0\n(no empieza por un número)";
    // Counts go the other way from the decimal fields: here the point ends the whole part, so
    // 1.000 is 1 and not a thousand.
    QTest::newRow("a count 1.000") << "Form2" << comma << QStringList{"txtNumCasos=1.000"} << "txtNumCasos"
                                   << "1.000 se lee como 1\n(el punto es el separador decimal)";
    // The second character is the letter O, so reading stops after the 1.
    QTest::newRow("a count 1O0") << "Form2" << comma << QStringList{"txtNumReplicas=1O0"} << "txtNumReplicas"
                                 << "1O0 se lee como 1\n(solo se lee '1')";
    QTest::newRow("a count 10,7") << "Form2" << point << QStringList{"txtNumVisitas=10,7"} << "txtNumVisitas"
                                  << "10,7 se lee como 10\n(solo se lee '10')";
    QTest::newRow("the level 0,05abc") << "Form2" << comma << QStringList{"txtNivel=0,05abc"} << "txtNivel"
                                       << "0,05abc se lee como 0,05\n(solo se lee '0,05')";
    QTest::newRow("the level 0,1.5") << "Form2" << comma << QStringList{"txtNivel=0,1.5"} << "txtNivel"
                                     << "0,1.5 se lee como 0,15\n(la coma es el separador decimal)";
    // chkModelMixte is ticked by default and the correlations then go unread, so a misleading text
    // there is left unmarked. The next row unticks it and the same text is marked.
    QTest::newRow("an unused correlation")
        << "Form2" << comma << QStringList{"txtCorrelacion(1)=0.95"} << "txtCorrelacion(1)"
        << "";
    QTest::newRow("a correlation of formula 3")
        << "Form2" << comma << QStringList{"chkModelMixte=0", "txtCorrelacion(1)=0.95"} << "txtCorrelacion(1)"
        << "0.95 se lee como 95\n(la coma es el separador decimal)";
    // Same misreading as the correlation above but another reason in the note: this field follows
    // the separator chosen, here the comma, instead of always taking the comma.
    QTest::newRow("a shift of formula 3")
        << "Form2" << comma << QStringList{"chkModelMixte=0", "txtEffectSize(1)=1.5"} << "txtEffectSize(1)"
        << "1.5 se lee como 15\n(el separador decimal es ',')";
    // With two groups the third effect is not read, so its text does not matter.
    QTest::newRow("a group beyond the count")
        << "Form2" << comma << QStringList{"txtNumGrupos=2", "txtEffectSize(3)=0.3"} << "txtEffectSize(3)"
        << "";
    // No assignments: this is the text the window starts with. The run reads the one field in two
    // ways, and under a point only group 1 loses the comma, 2,52 becoming 252. Under a comma both
    // readings agree and the mark is gone.
    QTest::newRow("the viral load's error under a point")
        << "Form1" << point << QStringList{} << "txtSdv(0)"
        << "2,52 se lee como 252 en el grupo 1 y como 2,52 en el grupo 2\n(el separador decimal es '.')";
    QTest::newRow("the viral load's error under a comma") << "Form1" << comma << QStringList{} << "txtSdv(0)"
                                                          << "";
    // A regional reading fails on such a text instead of giving 0, so the note carries the error
    // rather than a number.
    QTest::newRow("a regional text that is no number")
        << "Form1" << comma << QStringList{"txtMedia(1)=abc"} << "txtMedia(1)"
        << "abc no se puede leer: No coinciden los tipos: 'abc' no es un número";
    QTest::newRow("Form3's alfa under formula 3")
        << "Form3" << comma << QStringList{"chkModelMixte=0", "Mu=18.5"} << "Mu"
        << "18.5 se lee como 185\n(la coma es el separador decimal)";
  }
  void theMarkStatesTheRunsReading() {
    QFETCH(QString, window);
    QFETCH(QString, separator);
    QFETCH(QStringList, assignments);
    QFETCH(QString, field);
    QFETCH(QString, note);
    // Chosen before the window is built, so its marks are first worked out under this separator.
    programSettings().chooseSeparator(separator == "," ? SeparatorChoice::Comma : SeparatorChoice::Point);
    std::unique_ptr<QWidget> w(makeWindow(window));
    assign(w.get(), assignments);
    auto* box = child<QLineEdit>(w.get(), field);
    QCOMPARE(box->toolTip(), note);
    // The mark and the tooltip go together: a field is marked exactly when it has a note.
    QCOMPARE(isMarkedMisread(box), !note.isEmpty());
  }

  // Typing, ticking and the separator change the marks at once.
  void theMarksFollowTheWindow() {
    Form2 f;
    auto* correlation = child<QLineEdit>(&f, "txtCorrelacion(1)");
    // Not marked yet, because the mixed model is ticked and does not read this field.
    setField(&f, "txtCorrelacion(1)", "0.95");
    QVERIFY(!isMarkedMisread(correlation));
    click(&f, "chkModelMixte");  // unticked: formula 3 reads the correlations
    QVERIFY(isMarkedMisread(correlation));
    setField(&f, "txtCorrelacion(1)", "0,95");
    QVERIFY(!isMarkedMisread(correlation));
    QVERIFY(correlation->toolTip().isEmpty());

    Form1 main;
    auto* error = child<QLineEdit>(&main, "txtSdv(0)");
    QVERIFY(!isMarkedMisread(error));
    // The setting belongs to the program, so changing it must reach a window already open with
    // none of its fields touched.
    programSettings().chooseSeparator(SeparatorChoice::Point);
    QVERIFY(isMarkedMisread(error));
    programSettings().chooseSeparator(SeparatorChoice::System);
    QVERIFY(!isMarkedMisread(error));
  }

  // Each run asks once, naming the fields by their captions, and runs only
  // when told to.
  void aRunWithMisreadFieldsAsksFirst_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QString>("line");  // of the question; empty: no question
    QTest::addColumn<QString>("file");  // what the run writes
    // The question lists the patients before Mu although Mu is assigned first, so its order does
    // not depend on the order of editing. The reason follows in brackets on the same line, where
    // the tooltip puts it on a second one.
    QTest::newRow("general model")
        << "Form2"
        << "Command2" << QStringList{"Mu=8.34", "txtNumCasos=1.000"}
        << "• Nº de pacientes por grupo: 1.000 se lee como 1 (el punto es el separador decimal)\n"
           "• Media general (alfa): 8.34 se lee como 834 (la coma es el separador decimal)"
        << "d.txt";
    QTest::newRow("nothing to ask") << "Form2"
                                    << "Command2" << QStringList{"Mu=8,34"} << ""
                                    << "d.txt";
    QTest::newRow("power") << "Form2"
                           << "cmdPotencia" << QStringList{"txtNumReplicas=2", "txtNumGrupos=2", "txtNivel=0,05abc"}
                           << "• Nivel de significación: 0,05abc se lee como 0,05 (solo se lee '0,05')"
                           << "p.csv";
    QTest::newRow("simulator") << "Form3"
                               << "Command2" << QStringList{"txtSdvError=2.5"}
                               << "• Sdv del error: 2.5 se lee como 25 (la coma es el separador decimal)"
                               << "d.txt";
    // The file name is the prefix "s_", which the test writes in txtPath, followed by the name of
    // the script.
    QTest::newRow("scripts") << "Form3"
                             << "cmdScripts" << QStringList{"txtVisita(1)=0.5"}
                             << "• Tiempo de V1: 0.5 se lee como 5 (la coma es el separador decimal)"
                             << "s_FuncioIteracio.vbs";
    QTest::newRow("viral load") << "Form1"
                                << "Command2" << QStringList{"txtFijaVisita=-0.24"}
                                << "• VISITA: -0.24 se lee como -24 (la coma es el separador decimal)"
                                << "d.txt";
  }
  void aRunWithMisreadFieldsAsksFirst() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QStringList, assignments);
    QFETCH(QString, line);
    QFETCH(QString, file);
    // First with the answer no, then with yes. Each pass has a new folder and a new window, so a
    // file found there was written by that pass.
    for (bool go : {false, true}) {
      QTemporaryDir dir;
      // The files are given by bare names such as d.txt, so they land in the working folder; it
      // has to be the temporary one before the run starts.
      QVERIFY(programSettings().setWorkingFolder(dir.path()));
      std::unique_ptr<QWidget> w(makeWindow(window));
      assign(w.get(), assignments);
      assign(w.get(), {"txtBaseDatos=d.txt"});
      if (button == "cmdPotencia") assign(w.get(), {"txtResultados=p.csv"});
      // txtPath is a multi-line box, which assign() does not fill.
      if (window == "Form3") child<QPlainTextEdit>(w.get(), "txtPath")->setPlainText("s_");
      // init runs once per row but the loop runs twice, so the questions of the first pass are
      // cleared here.
      asked_.clear();
      answer_ = go;
      click(w.get(), button);
      // With nothing to ask, the file must be written even though the answer prepared is no. The
      // second pass would add nothing.
      if (line.isEmpty()) {
        QVERIFY(asked_.isEmpty());
        QVERIFY(QFile::exists(dir.filePath(file)));
        break;
      }
      QCOMPARE(asked_.size(), 1);
      QCOMPARE(asked_[0], "Estos campos se leen así:\n\n" + line + "\n\n¿Simular de todos modos?");
      QCOMPARE(QFile::exists(dir.filePath(file)), go);
    }
  }

  // The real question: "No" is the default, and runs nothing.
  void theQuestionBoxDefaultsToNo() {
    // Removes the replacement set by init, so that the program's own message box appears.
    setReadingQuestion({});
    QTemporaryDir dir;
    Form2 f;
    setField(&f, "Mu", "8.34");
    setField(&f, "txtBaseDatos", dir.filePath("d.txt"));
    QString text;
    // Set up before the click, because the box is modal and the click does not return until it is
    // closed.
    whenMessageBox([&](QMessageBox* box) {
      text = box->text();
      QCOMPARE(box->defaultButton()->text(), "No");
      box->defaultButton()->click();
    });
    click(&f, "Command2");
    // Also proves that the box appeared at all: text stays empty otherwise, and a file that was
    // not written would not show why.
    QVERIFY(text.endsWith("¿Simular de todos modos?"));
    QVERIFY(!QFile::exists(dir.filePath("d.txt")));
  }

  // A run of several replicates from effects drawn once says so after what it wrote.
  void theStatusBarSaysWhenReplicatesSharePatients_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QString>("note");
    // Starts with a full stop because it is added to the sentence that tells what was written.
    const QString general =
        ". Aviso: las réplicas y los grupos comparten los efectos de los pacientes (chkEfectosIndependientes=0)";
    // An empty list runs the window as it starts, so these rows also rely on defaults of several
    // replicates and of chkEfectosIndependientes unticked. Ticking it, or a single replicate,
    // removes the notice.
    QTest::newRow("general model") << "Form2" << QStringList{} << general;
    QTest::newRow("own patients") << "Form2" << QStringList{"chkEfectosIndependientes=1"} << "";
    QTest::newRow("one replicate") << "Form2" << QStringList{"txtNumReplicas=1"} << "";
    QTest::newRow("simulator") << "Form3" << QStringList{} << general;
    // The viral load's notice speaks of the replicates only, not of the groups.
    QTest::newRow("viral load") << "Form1" << QStringList{}
                                << ". Aviso: las réplicas comparten los efectos de los pacientes "
                                   "(chkEfectosIndependientes=0)";
  }
  void theStatusBarSaysWhenReplicatesSharePatients() {
    QFETCH(QString, window);
    QFETCH(QStringList, assignments);
    QFETCH(QString, note);
    QTemporaryDir dir;
    std::unique_ptr<QWidget> w(makeWindow(window));
    assign(w.get(), assignments);
    setField(w.get(), "txtBaseDatos", dir.filePath("d.txt"));
    click(w.get(), "Command2");
    const QString message = windowStatus(w.get())->currentMessage();
    QVERIFY2(message.startsWith("Escrito "), qPrintable(message));
    // Every text ends with an empty one, so endsWith would pass whatever the message said; the
    // case without a notice has to look for the word itself.
    if (note.isEmpty()) QVERIFY2(!message.contains("Aviso"), qPrintable(message));
    else QVERIFY2(message.endsWith(note), qPrintable(message));
  }

 private:
  // Splits at the first "=" and keeps any later ones in the text. A check box is set to a state,
  // not clicked, so "0" leaves it unticked whatever it was. A control of any other kind only has
  // to exist and is left as it is.
  static void assign(QWidget* w, const QStringList& assignments) {
    for (const QString& a : assignments) {
      const QString name = a.section(u'=', 0, 0), text = a.section(u'=', 1);
      QWidget* control = w->findChild<QWidget*>(name);
      QVERIFY2(control, qPrintable(name));
      if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(text == "1");
      else if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
    }
  }
};

QTEST_MAIN(ReadingMarksTest)
#include "reading_marks_test.moc"
