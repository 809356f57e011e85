// Designs and seeds in the windows: a window's run with a seed is the batch
// command's run of the window's saved design, byte for byte; the Semilla
// field (typed, empty, not a number); the menu Archivo opening designs and
// refusing those of other windows; the design beside the data file.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

#include "batch/batch.h"
#include "ui/design_menu.h"
#include "ui/file_fields.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form_controls.h"
#include "ui/form_visitas.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/stored_settings.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

namespace {

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no se puede leer)");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

FormControls& controlsOf(QWidget* w) {
  if (auto* f = dynamic_cast<Form1*>(w)) return f->controls();
  if (auto* f = dynamic_cast<Form2*>(w)) return f->controls();
  if (auto* f = dynamic_cast<FormVisitas*>(w)) return f->controls();
  return static_cast<Form3*>(w)->controls();
}

QAction* menuAction(QWidget* w, const QString& name) {
  auto* action = w->findChild<QAction*>(name);
  if (!action) qFatal("no menu entry %s", qPrintable(name));
  return action;
}

int batch(const std::vector<std::string>& words, std::string* err = nullptr) {
  std::ostringstream out, errors;
  const int rc = runBatch(words, out, errors);
  if (err) *err = errors.str();
  return rc;
}

}  // namespace

class DesignsTest : public QObject {
  Q_OBJECT

  QStringList shown_;
  QString chosen_;     // what the file dialog answers
  QStringList asked_;  // the questions of unsaved changes
  ChangesAnswer answer_ = ChangesAnswer::Discard;

 private slots:
  void initTestCase() {
    useSettingsFile(QString());
    setFileChooser([this](const FileRequest&) { return chosen_; });
  }
  void init() {
    shown_.clear();
    chosen_.clear();
    machine().reseed(std::nullopt);
    programSettings().chooseSeparator(SeparatorChoice::System);
    asked_.clear();
    setChangesQuestion([this](const QString& text) {
      asked_ << text;
      return answer_;
    });
    setMessageHandler([this](const QString& text) { shown_.append(text); });
  }
  void cleanup() {
    setMessageHandler({});
    setChangesQuestion({});
  }

  // The design saved from the menu, loaded into the batch command with the
  // window's seed, writes the window's files; so does the design the run
  // left beside its data file (or, for a study, beside its results).
  void theBatchCommandRepeatsAWindowRunFromItsDesign_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Form1") << "Form1"
                           << "Command2"
                           << "carga-viral" << QStringList{"txtNumCasos=7", "txtNumReplicas=3", "txtFijaVisita=-0,3"};
    QTest::newRow("Form2") << "Form2"
                           << "Command2"
                           << "modelo-general"
                           << QStringList{"txtNumReplicas=3", "txtAbanonosGenerales=20", "txtSdvError=1,5"};
    QTest::newRow("Form2 power") << "Form2"
                                 << "cmdPotencia"
                                 << "potencia"
                                 << QStringList{"txtNumGrupos=2", "txtNumCasos=8", "txtNumReplicas=6",
                                                "txtAbanonosGenerales=10"};
    QTest::newRow("Form3") << "Form3"
                           << "Command2"
                           << "simulacion"
                           << QStringList{"txtNumReplicas=2", "txtNumVisitas=4", "txtAbanonosGenerales=15"};
    QTest::newRow("FormVisitas") << "FormVisitas"
                                 << "Command2"
                                 << "modelo-marginal"
                                 << QStringList{"txtNumGrupos=3", "txtMedias(3)=50; 46; 42; 38", "txtNumReplicas=3",
                                                "txtAbandonoFinal(1)=15", "txtAbandonoFinal(3)=20,5"};
    QTest::newRow("FormVisitas power") << "FormVisitas"
                                       << "cmdPotencia"
                                       << "potencia"
                                       << QStringList{"txtNumCasos=8", "txtNumReplicas=6", "txtAbandonoFinal(2)=10",
                                                      "txtVisitaPrincipal=2"};
  }
  void theBatchCommandRepeatsAWindowRunFromItsDesign() {
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(QString, order);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    std::unique_ptr<QWidget> w(makeWindow(window));
    for (const QString& t : texts) setField(w.get(), t.section('=', 0, 0), t.section('=', 1));
    const bool power = command == "cmdPotencia";
    setField(w.get(), "txtBaseDatos", dir.filePath("w.txt"));
    if (power) setField(w.get(), "txtResultados", dir.filePath("w.csv"));
    setField(w.get(), "txtSemilla", "4242");
    child<QCheckBox>(w.get(), "chkGuardarDiseno")->setChecked(true);
    chosen_ = dir.filePath("guardado");
    menuAction(w.get(), "mnuGuardarDisenoComo")->trigger();
    const QString saved = dir.filePath("guardado.diseno");  // the ending is added
    QVERIFY(contents(saved).contains("\r\n--semilla=4242\r\n"));
    QCOMPARE(windowDesignPath(controlsOf(w.get())), saved);

    click(w.get(), command);
    // The simulator-interface window says when its file is complete; nothing fails.
    for (const QString& said : shown_) QVERIFY2(!isFailureMessage(said), qPrintable(said));
    const QByteArray data = contents(dir.filePath("w.txt"));
    QVERIFY(data.count('\n') > 10);
    QCOMPARE(child<QLabel>(w.get(), "lblUltimaSemilla")->text(), QString("Última: 4242"));

    auto repeat = [&](const QString& design, const QString& name) {
      std::vector<std::string> words = {order.toStdString(), "--diseno", design.toStdString(),
                                        "txtBaseDatos=" + dir.filePath(name + ".txt").toStdString()};
      if (power) words.push_back("txtResultados=" + dir.filePath(name + ".csv").toStdString());
      std::string err;
      QCOMPARE(batch(words, &err), 0);
      QCOMPARE(contents(dir.filePath(name + ".txt")), data);
      if (power) QCOMPARE(contents(dir.filePath(name + ".csv")), contents(dir.filePath("w.csv")));
    };
    repeat(saved, "b");
    // The design beside the data file names the seed the run took.
    QVERIFY(contents(dir.filePath("w.txt.diseno")).contains("--semilla=4242"));
    repeat(dir.filePath("w.txt.diseno"), "c");
    if (power) repeat(dir.filePath("w.csv.diseno"), "d");
  }

  // "Curva de potencia" draws the curve of the window's design into txtCurva
  // with the design beside it, shows it in its own window (its answer and its
  // table; "Ver resultados" brings it back), and the batch order draws the
  // same curve from that design.
  void theWindowsCurveIsTheBatchOrdersFromItsDesign() {
    QTemporaryDir dir;
    Form2 f;
    for (const char* t :
         {"txtNumGrupos=2", "txtNumCasos=8", "txtNumVisitas=6", "txtNumReplicas=40", "txtTamanos=5; 20; 60",
          "txtAbanonosGenerales=0", "txtSdv(2)=0,821", "txtSdvError=2,52", "txtEffectSize(1)=0,5"}) {
      const QString text = QString::fromUtf8(t);
      setField(&f, text.section('=', 0, 0), text.section('=', 1));
    }
    const QString curve = dir.filePath("w.csv");
    setField(&f, "txtCurva", curve);
    setField(&f, "txtSemilla", "4242");
    click(&f, "cmdCurvaPotencia");
    for (const QString& said : shown_) QVERIFY2(!isFailureMessage(said), qPrintable(said));
    const QByteArray rows = contents(curve);
    QVERIFY(rows.startsWith("tamano,grupo,replicas,potencia,"));
    QVERIFY(rows.count('\n') >= 4);  // the header and the grid's three sizes at least
    const QByteArray design = contents(curve + ".diseno");
    QVERIFY(design.contains("\r\n--semilla=4242\r\n"));
    QVERIFY(design.contains("\r\nchkEfectosIndependientes=1\r\n"));

    auto* window = f.findChild<QWidget*>("frmCurvaPotencia");
    QVERIFY(window && window->isVisible());
    const QString answer = child<QLabel>(window, "lblRespuestaCurva")->text();
    QVERIFY2(answer.startsWith("Tamaño mínimo para una potencia de 0,8: "), qPrintable(answer));
    QCOMPARE(child<QTableWidget>(window, "tblCurvaPotencia")->rowCount(), qsizetype(rows.count('\n') - 1));
    // The curve and its design, by their whole paths.
    const QString status = windowStatus(&f)->currentMessage();
    QVERIFY2(status.startsWith("Curva de potencia: "), qPrintable(status));
    QVERIFY2(status.contains(QString("; curva en %1; su diseño en %1.diseno").arg(curve)), qPrintable(status));
    window->close();
    QCOMPARE(windowStatus(&f)->showResult(), window);
    QVERIFY(window->isVisible());

    std::string err;
    QCOMPARE(batch({"tamano-muestral", "--diseno", (curve + ".diseno").toStdString(),
                    "txtCurva=" + dir.filePath("b.csv").toStdString()},
                   &err),
             0);
    QCOMPARE(contents(dir.filePath("b.csv")), rows);
  }

  // The trial by visits' curve is the batch order's from its design too.
  void theTrialByVisitsCurveIsTheBatchOrdersFromItsDesign() {
    QTemporaryDir dir;
    FormVisitas f;
    for (const char* t : {"txtNumReplicas=20", "txtTamanos=5; 10; 20", "txtAbandonoFinal(1)=10"}) {
      const QString text = QString::fromUtf8(t);
      setField(&f, text.section('=', 0, 0), text.section('=', 1));
    }
    const QString curve = dir.filePath("v.csv");
    setField(&f, "txtCurva", curve);
    setField(&f, "txtSemilla", "77");
    click(&f, "cmdCurvaPotencia");
    for (const QString& said : shown_) QVERIFY2(!isFailureMessage(said), qPrintable(said));
    const QByteArray rows = contents(curve);
    QVERIFY(rows.startsWith("tamano,grupo,replicas,potencia,"));
    QVERIFY(contents(curve + ".diseno").contains("FormVisitas"));
    QVERIFY(f.findChild<QWidget*>("frmCurvaPotencia"));
    std::string err;
    QCOMPARE(batch({"tamano-muestral", "--diseno", (curve + ".diseno").toStdString(),
                    "txtCurva=" + dir.filePath("b.csv").toStdString()},
                   &err),
             0);
    QCOMPARE(contents(dir.filePath("b.csv")), rows);
  }

  // Empty, each run draws its seed, shows it, and "Usar" keeps it: the run
  // is then repeated exactly.
  void anEmptySeedIsDrawnShownAndKept() {
    QTemporaryDir dir;
    Form2 f;
    setField(&f, "txtNumReplicas", "4");
    setField(&f, "txtBaseDatos", dir.filePath("a.txt"));
    child<QCheckBox>(&f, "chkGuardarDiseno")->setChecked(true);
    click(&f, "Command2");
    const QString last = child<QLabel>(&f, "lblUltimaSemilla")->text();
    QVERIFY2(last.startsWith("Última: "), qPrintable(last));
    const QString seed = last.mid(8);
    QVERIFY(seed.toULongLong() >= 1 && seed.toULongLong() <= 999999999);
    QVERIFY(contents(dir.filePath("a.txt.diseno")).contains(("--semilla=" + seed).toUtf8()));
    QVERIFY(windowStatus(&f)->currentMessage().endsWith(". Diseño en " + dir.filePath("a.txt.diseno")));
    const QByteArray first = contents(dir.filePath("a.txt"));

    auto* use = child<QPushButton>(&f, "cmdUsarSemilla");
    QVERIFY(use->isVisibleTo(&f));
    click(&f, "cmdUsarSemilla");
    QCOMPARE(child<QLineEdit>(&f, "txtSemilla")->text(), seed);
    setField(&f, "txtBaseDatos", dir.filePath("b.txt"));
    click(&f, "Command2");
    QCOMPARE(contents(dir.filePath("b.txt")), first);
    QVERIFY(!use->isVisibleTo(&f));  // the seed is in the field already
    QVERIFY(shown_.isEmpty());

    // "Restablecer valores" empties the field with the rest.
    click(&f, "cmdRestablecer");
    QVERIFY(child<QLineEdit>(&f, "txtSemilla")->text().isEmpty());
  }

  // Typed work is not lost unasked: the title names the design and marks
  // its changes; FIN, "Restablecer valores" and "Abrir diseño" ask first,
  // and "Cancelar" keeps everything as it was, "Descartar" goes on, and
  // "Guardar" saves the design first. After a reset "Guardar diseño" asks
  // for a name rather than overwrite the design with the defaults.
  void unsavedChangesAreAskedAboutBeforeTheyAreLost_data() {
    QTest::addColumn<QString>("command");  // Command1 (FIN), cmdRestablecer, mnuAbrirDiseno
    QTest::addColumn<int>("answer");
    for (const char* command : {"Command1", "cmdRestablecer", "mnuAbrirDiseno"}) {
      QTest::addRow("%s, cancel", command) << command << int(ChangesAnswer::Cancel);
      QTest::addRow("%s, discard", command) << command << int(ChangesAnswer::Discard);
      QTest::addRow("%s, save", command) << command << int(ChangesAnswer::Save);
    }
  }
  void unsavedChangesAreAskedAboutBeforeTheyAreLost() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QTemporaryDir dir;
    int exits = 0;
    setProgramExit([&] { ++exits; });
    Form2 f;
    f.show();
    const QString design = dir.filePath("estudio.diseno"), other = dir.filePath("otro.diseno");
    QVERIFY(saveWindowDesign(f.controls(), other));
    QVERIFY(saveWindowDesign(f.controls(), design));
    QVERIFY(f.windowTitle().startsWith("estudio.diseno[*] — "));
    QVERIFY(!f.isWindowModified());
    auto act = [&] {
      if (command.startsWith("mnu")) child<QAction>(&f, command)->trigger();
      else click(&f, command);
    };
    // Nothing typed: nothing asked.
    chosen_ = other;
    if (command != "Command1") {
      act();
      QVERIFY(asked_.isEmpty());
    }
    QVERIFY(saveWindowDesign(f.controls(), design));
    setField(&f, "txtNumCasos", "77");
    QVERIFY(f.isWindowModified());
    answer_ = ChangesAnswer(answer);
    chosen_ = other;
    act();
    QCOMPARE(asked_.size(), qsizetype(1));
    QVERIFY2(asked_[0].startsWith("El diseño " + design + " tiene cambios sin guardar."), qPrintable(asked_[0]));
    const bool goesOn = answer_ != ChangesAnswer::Cancel;
    QCOMPARE(exits, command == "Command1" && goesOn ? 1 : 0);
    QCOMPARE(contents(design).contains("\r\ntxtNumCasos=77\r\n"), answer_ == ChangesAnswer::Save);
    const QString cases = child<QLineEdit>(&f, "txtNumCasos")->text();
    if (!goesOn || command == "Command1") QCOMPARE(cases, QString("77"));
    else QCOMPARE(cases, QString("10"));  // the defaults, or the other design's
    if (command == "cmdRestablecer" && goesOn) {
      QVERIFY(windowDesignPath(f.controls()).isEmpty());
      QVERIFY(!f.isWindowModified());
      QVERIFY(!windowStatus(&f)->currentMessage().contains("estudio.diseno"));
      // Ctrl+S asks for a name; declined, nothing is written.
      const QByteArray kept = contents(design);
      chosen_.clear();
      int named = 0;
      setFileChooser([&](const FileRequest&) {
        ++named;
        return QString();
      });
      child<QAction>(&f, "mnuGuardarDiseno")->trigger();
      setFileChooser([this](const FileRequest&) { return chosen_; });
      QCOMPARE(named, 1);
      QCOMPARE(contents(design), kept);
    }
    if (command == "mnuAbrirDiseno") QCOMPARE(windowDesignPath(f.controls()), goesOn ? other : design);
    setProgramExit({});
  }

  // The main and the general-model windows both default to Simulacion.txt:
  // a run asks before it overwrites the file the other window wrote since the
  // program started, and "No" leaves it as it was; its own file it rewrites
  // unasked.
  void aRunAsksBeforeItOverwritesTheOtherWindowsFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("Simulacion.txt");
    Form1 main;
    Form2 f;
    setField(&main, "txtBaseDatos", file);
    setField(&f, "txtBaseDatos", file);
    setField(&f, "txtNumReplicas", "1");
    QStringList asked;
    bool answer = false;
    setOverwriteQuestion([&](const QString& text) {
      asked << text;
      return answer;
    });
    click(&main, "Command2");
    click(&main, "Command2");
    QVERIFY(asked.isEmpty());
    const QByteArray mainFile = contents(file);
    click(&f, "Command2");
    QCOMPARE(asked.size(), qsizetype(1));
    QVERIFY2(asked[0].startsWith(file + " lo escribió la ventana principal"), qPrintable(asked[0]));
    QCOMPARE(contents(file), mainFile);
    answer = true;
    click(&f, "Command2");
    QCOMPARE(asked.size(), qsizetype(2));
    QVERIFY(contents(file) != mainFile);
    click(&f, "Command2");
    QCOMPARE(asked.size(), qsizetype(2));
    setOverwriteQuestion({});
  }

  // A seed that is no number runs nothing, saves nothing, and the field has
  // the focus.
  void aSeedThatIsNoNumberIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "12a";
    QTest::newRow("negative") << "-3";
    QTest::newRow("beyond 64 bits") << "18446744073709551616";
  }
  void aSeedThatIsNoNumberIsRefused() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    Form2 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    setField(&f, "txtBaseDatos", dir.filePath("a.txt"));
    setField(&f, "txtSemilla", text);
    click(&f, "Command2");
    click(&f, "cmdPotencia");
    const QString said =
        QString("La semilla debe ser un número entero entre 0 y 18446744073709551615, no «%1»").arg(text);
    QCOMPARE(shown_, QStringList({said, said}));
    QVERIFY(!QFile::exists(dir.filePath("a.txt")));
    QVERIFY(!QFile::exists(dir.filePath("Potencia.csv")));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(&f, "txtSemilla"));
    QVERIFY(!saveWindowDesign(f.controls(), dir.filePath("x.diseno")));
    QVERIFY(!QFile::exists(dir.filePath("x.diseno")));
  }

  // Opening fills the window, its seed and the runs' separator; a file that
  // is not a design of this window changes nothing and says why.
  void openingADesign() {
    QTemporaryDir dir;
    Form3 f;
    const QString good = dir.filePath("bueno.diseno");
    writeFile(good,
              "SimEnsayo 1.0 diseño Form3\r\n# a comment\r\n--semilla=77\r\n--decimal=.\r\n"
              "txtNumCasos=12\r\ntxtMediaError=0.5\r\nchkModelMixte=0\r\noptFormato(2)=1\r\n");
    QVERIFY(openWindowDesign(f.controls(), good));
    QCOMPARE(child<QLineEdit>(&f, "txtNumCasos")->text(), QString("12"));
    QCOMPARE(child<QLineEdit>(&f, "txtMediaError")->text(), QString("0.5"));
    QCOMPARE(child<QLineEdit>(&f, "txtSemilla")->text(), QString("77"));
    QVERIFY(!child<QCheckBox>(&f, "chkModelMixte")->isChecked());
    QVERIFY(child<QRadioButton>(&f, "optFormato(2)")->isChecked());
    QCOMPARE(programSettings().regional().decimal, u'.');
    QCOMPARE(windowStatus(&f)->currentMessage(), "Diseño abierto: " + good + "; separador decimal '.', el del diseño");
    QVERIFY(shown_.isEmpty());

    // What the window holds now is what it saves: the same controls again.
    const QString again = dir.filePath("otra.diseno");
    QVERIFY(saveWindowDesign(f.controls(), again));
    const Design reread = loadDesign(QFile::encodeName(again).toStdString(), f.controls().table());
    QCOMPARE(reread.options.seed, std::optional<uint64_t>(77));
    QCOMPARE(reread.options.decimal, std::optional<char16_t>(u'.'));
    QVERIFY(reread.window.text(u"txtMediaError") == u"0.5");

    struct Bad {
      QByteArray bytes;
      QString said;
    };
    const Bad bad[] = {
        {"SimEnsayo 1.0 diseño Form2\r\ntxtNumCasos=3\r\n", ", línea 1: es un diseño de la ventana del modelo general"},
        {"SimEnsayo 1.0 diseño Form3\r\ntxtNumCasos=3\r\ntxtSdvEror=1\r\n",
         ", línea 3: la ventana Form3 no tiene el control 'txtSdvEror'"},
        {"REPLICA GRUPO PACIENTE\r\n", ", línea 1: no es un diseño de SimEnsayo"},
    };
    for (const Bad& b : bad) {
      shown_.clear();
      const QString path = dir.filePath("malo.diseno");
      writeFile(path, b.bytes);
      QVERIFY(!openWindowDesign(f.controls(), path));
      QCOMPARE(shown_.size(), 1);
      QVERIFY2(shown_[0].startsWith("No se puede abrir el diseño " + path + b.said), qPrintable(shown_[0]));
      QCOMPARE(child<QLineEdit>(&f, "txtNumCasos")->text(), QString("12"));  // unchanged
    }
    programSettings().chooseSeparator(SeparatorChoice::System);
  }

  // A design saved from the trial by visits names its window in its first
  // line and opens back into it, its choices included; the general model's
  // window refuses it, and it refuses theirs.
  void aTrialByVisitsDesignOpensBackIntoItsWindowOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath("visitas.diseno");
    {
      FormVisitas f;
      setField(&f, "txtNumVisitas", "6");
      setField(&f, "txtMedias(1)", "50; 48; 46; 45; 44; 43");
      setField(&f, "txtCorrelaciones", "0,5; 0,3; 0,1; 0; 0");
      child<QRadioButton>(&f, "optCorrelacion(3)")->click();
      child<QRadioButton>(&f, "optPatronAbandono(3)")->click();
      setField(&f, "txtAbandonoAcumulado(2)", "2; 4; 8; 12; 15,5");
      setField(&f, "txtSemilla", "31");
      QVERIFY(saveWindowDesign(f.controls(), path));
    }
    QVERIFY(contents(path).startsWith("SimEnsayo "));
    QVERIFY(contents(path).left(contents(path).indexOf('\n')).endsWith("FormVisitas\r"));
    FormVisitas again;
    QVERIFY(openWindowDesign(again.controls(), path));
    QCOMPARE(child<QLineEdit>(&again, "txtNumVisitas")->text(), QString("6"));
    QCOMPARE(child<QLineEdit>(&again, "txtCorrelaciones")->text(), QString("0,5; 0,3; 0,1; 0; 0"));
    QCOMPARE(child<QLineEdit>(&again, "txtAbandonoAcumulado(2)")->text(), QString("2; 4; 8; 12; 15,5"));
    QCOMPARE(child<QLineEdit>(&again, "txtSemilla")->text(), QString("31"));
    QVERIFY(child<QRadioButton>(&again, "optCorrelacion(3)")->isChecked());
    QVERIFY(!child<QRadioButton>(&again, "optCorrelacion(1)")->isChecked());
    // The choices' fields follow what the design chose.
    QVERIFY(child<QLineEdit>(&again, "txtAbandonoAcumulado(2)")->isEnabled());
    QVERIFY(!child<QLineEdit>(&again, "txtAbandonoFinal(2)")->isEnabled());
    QVERIFY(shown_.isEmpty());

    Form2 general;
    QVERIFY(!openWindowDesign(general.controls(), path));
    QCOMPARE(shown_.size(), qsizetype(1));
    QVERIFY2(shown_[0].contains("ensayo por visitas"), qPrintable(shown_[0]));
    shown_.clear();
    const QString form2Design = dir.filePath("dos.diseno");
    QVERIFY(saveWindowDesign(general.controls(), form2Design));
    QVERIFY(!openWindowDesign(again.controls(), form2Design));
    QCOMPARE(shown_.size(), qsizetype(1));
    QCOMPARE(child<QLineEdit>(&again, "txtNumVisitas")->text(), QString("6"));  // unchanged
  }

  // Each window has the menu; its recent designs are that window's only, and
  // one of them opens from the menu.
  void theMenuListsTheWindowsRecentDesigns() {
    QTemporaryDir dir;
    useSettingsFile(dir.filePath("ajustes.ini"));
    const QString form2Design = dir.filePath("dos.diseno"), form3Design = dir.filePath("tres.diseno");
    writeFile(form2Design, "SimEnsayo 1.0 diseño Form2\r\ntxtNumCasos=21\r\n");
    writeFile(form3Design, "SimEnsayo 1.0 diseño Form3\r\ntxtNumCasos=31\r\n");
    addRecentDesign(form3Design);
    addRecentDesign(form2Design);
    for (const QString window : {"Form1", "Form2", "Form3"}) {
      std::unique_ptr<QWidget> w(makeWindow(window));
      auto* file = w->findChild<QMenu*>("mnuArchivo");
      QVERIFY(file);
      QCOMPARE(file->title(), QString("&Archivo"));
      for (const char* entry : {"mnuAbrirDiseno", "mnuGuardarDiseno", "mnuGuardarDisenoComo"})
        QVERIFY(menuAction(w.get(), entry)->isEnabled());
      emit file->aboutToShow();
      QAction* first = w->findChild<QAction*>("mnuDisenoReciente1");
      if (window == "Form1") {
        QVERIFY(!first);
        continue;
      }
      QVERIFY(first);
      QVERIFY(!w->findChild<QAction*>("mnuDisenoReciente2"));
      QCOMPARE(first->toolTip(), window == "Form2" ? form2Design : form3Design);
      first->trigger();
      QCOMPARE(child<QLineEdit>(w.get(), "txtNumCasos")->text(), window == "Form2" ? QString("21") : QString("31"));
    }
    useSettingsFile(QString());
    QVERIFY(shown_.isEmpty());
  }
};

QTEST_MAIN(DesignsTest)
#include "designs_test.moc"
