// The power study of the general-model window: its run against the batch
// order's, the bar of replicates fitted, cancelling, and the plot's series.

#include "ui/power_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "analysis/power_results.h"
#include "batch/batch.h"
#include "common/interruption.h"
#include "ui/appearance.h"
#include "ui/background_run.h"
#include "ui/curve_plot.h"
#include "ui/curve_window.h"
#include "ui/form2.h"
#include "ui/mnemonics.h"
#include "ui/plot_window.h"
#include "ui/power_plot.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/reading_marks.h"
#include "ui/table_copy.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

namespace {

// Opened without the Text flag, so the bytes come back untranslated and a check on "\r\n" line
// ends sees what was written. A file that cannot be opened gives a readable phrase instead of an
// empty array, which then shows up in the failed comparison.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no se puede leer)");
}

// Reads the whole file first and parses it with readPowerResults, so the tests recompute their
// expected figures from the rows as written to disk rather than from the window's own state.
std::vector<PowerResultRow> rowsOf(const QString& path) {
  std::istringstream in(contents(path).toStdString());
  return readPowerResults(in);
}

// Fills only the five fields that the tests vary; the level, the analysis and the rest of the
// design keep the window's defaults unless a test sets them. The files get fixed names inside the
// test's folder, d.txt for the data and p.csv for the results, and the checks look for those
// names.
void study(QWidget* f, const QString& dir, const QString& groups, const QString& cases, const QString& replicates) {
  setField(f, "txtNumGrupos", groups);
  setField(f, "txtNumCasos", cases);
  setField(f, "txtNumReplicas", replicates);
  setField(f, "txtBaseDatos", dir + "/d.txt");
  setField(f, "txtResultados", dir + "/p.csv");
}

// Clicks "Cancelar" in the progress box once `ready` holds of its value.
QTimer* cancelWhen(const std::function<bool(int value)>& ready) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, ready] {
    QProgressDialog* progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((progress = w->findChild<QProgressDialog*>(QStringLiteral("dlgProgreso")))) break;
    if (!progress || !progress->isVisible() || !ready(progress->value())) return;
    poll->stop();
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
  });
  poll->start();
  return poll;
}

}  // namespace

class PowerWindowTest : public QObject {
  Q_OBJECT

  QStringList shown_;

 private slots:
  // The separator is a program-wide setting that one of the tests changes, so it is put back to
  // the system's here. The handler collects messages in shown_, which lets a test demand that none
  // was shown, or exactly one.
  void init() {
    shown_.clear();
    programSettings().chooseSeparator(SeparatorChoice::System);
    setMessageHandler([this](const QString& text) { shown_.append(text); });
  }
  // The handler set in init captures this, so it is taken away once the test is over.
  void cleanup() { setMessageHandler({}); }

  void theWindowHasTheStudyFieldsWithTheirDefaults() {
    Form2 f;
    QCOMPARE(child<QLineEdit>(&f, "txtNivel")->text(), QString("0,05"));
    QCOMPARE(child<QLineEdit>(&f, "txtResultados")->text(), QString("Potencia.csv"));
    QCOMPARE(withoutMnemonic(child<QPushButton>(&f, "cmdPotencia")->text()), QString("Estimar potencia"));
    QVERIFY(child<QLabel>(&f, "lblPotenciaIndependientes")->text().contains("pacientes independientes"));
  }

  // The analysis's options, their defaults (today's analysis), and Tab,
  // which meets each group once (arrows move within it), after the data
  // file and before the level.
  void theAnalysisOptionsAreChosenInTabOrder() {
    Form2 f;
    const QStringList all = {"optAnalisis(1)",       "optAnalisis(2)",   "optGradosLibertad(1)", "optGradosLibertad(2)",
                             "optGradosLibertad(3)", "optCovarianza(1)", "optCovarianza(2)",     "optCovarianza(6)"};
    QStringList checked;
    for (const QString& name : all)
      if (child<QRadioButton>(&f, name)->isChecked()) checked << name;
    QCOMPARE(checked, QStringList({"optAnalisis(1)", "optGradosLibertad(1)", "optCovarianza(1)"}));
    QCOMPARE(withoutMnemonic(child<QRadioButton>(&f, "optAnalisis(2)")->text()),
             QString("MMRM (visita categórica, covarianza no estructurada)"));
    child<QRadioButton>(&f, "optAnalisis(2)")->click();
    child<QRadioButton>(&f, "optGradosLibertad(3)")->click();
    QVERIFY(!child<QRadioButton>(&f, "optAnalisis(1)")->isChecked());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    child<QWidget>(&f, "chkGuardarDiseno")->setFocus();
    QStringList met;
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      met << QApplication::focusWidget()->objectName().section(u'(', 0, 0);
    }
    QCOMPARE(met, QStringList({"optAnalisis", "optGradosLibertad", "optCovarianza", "chkRobusto", "txtNivel"}));
  }

  // Same texts, same seed: the same data file, results file and summary as
  // the batch order, with chkEfectosIndependientes left unticked in both;
  // the analysis chosen by the window's options as by the order's.
  void theButtonWritesWhatThePowerOrderWrites_data() {
    QTest::addColumn<QString>("analysis");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("structure");
    QTest::newRow("defaults") << "optAnalisis(1)"
                              << "optGradosLibertad(1)"
                              << "optCovarianza(1)";
    QTest::newRow("MMRM, Kenward-Roger") << "optAnalisis(2)"
                                         << "optGradosLibertad(3)"
                                         << "optCovarianza(1)";
    QTest::newRow("MMRM, AR(1), Kenward-Roger") << "optAnalisis(2)"
                                                << "optGradosLibertad(3)"
                                                << "optCovarianza(4)";
    QTest::newRow("slopes, Satterthwaite") << "optAnalisis(1)"
                                           << "optGradosLibertad(2)"
                                           << "optCovarianza(1)";
  }
  void theButtonWritesWhatThePowerOrderWrites() {
    QFETCH(QString, analysis);
    QFETCH(QString, rule);
    QFETCH(QString, structure);
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "3", "12", "20");
    setField(&f, "txtNivel", "0,1");
    for (const QString& option : {analysis, rule, structure}) child<QRadioButton>(&f, option)->click();
    machine().reseed(11);
    click(&f, "cmdPotencia");
    QVERIFY2(shown_.isEmpty(), qPrintable(shown_.join('\n')));

    std::ostringstream out, err;
    const std::string d = dir.path().toStdString();
    const int rc =
        runBatch({"potencia", "--semilla", "11", "--decimal", ",", "txtNumGrupos=3", "txtNumCasos=12",
                  "txtNumReplicas=20", "txtNivel=0,1", "txtBaseDatos=" + d + "/b.txt", "txtResultados=" + d + "/b.csv",
                  analysis.toStdString() + "=1", rule.toStdString() + "=1", structure.toStdString() + "=1"},
                 out, err);
    QCOMPARE(rc, 0);
    const QByteArray results = contents(dir.filePath("p.csv"));
    QCOMPARE(results, contents(dir.filePath("b.csv")));
    QCOMPARE(contents(dir.filePath("d.txt")), contents(dir.filePath("b.txt")));
    QCOMPARE(results.count('\n'), 1 + 20 * 2);

    PowerWindow* w = f.powerWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // The batch command's table, with the window's separator.
    const QString table = QString::fromStdString(out.str()).replace(u'.', u',');
    QVERIFY2(table.contains(w->summaryText()), qPrintable(w->summaryText()));
    QVERIFY(w->summaryText().startsWith("Potencia del diseño: 20 réplicas, nivel 0,1\nAnálisis: "));
    // A structure other than the first is named in the analysis's caption.
    const QString caption = structure == "optCovarianza(1)"
                                ? child<QRadioButton>(&f, analysis)->text()
                                : "MMRM (visita categórica, covarianza " +
                                      withoutMnemonic(child<QRadioButton>(&f, structure)->text()) + ")";
    const QString chosen = caption + "; grados de libertad: " + child<QRadioButton>(&f, rule)->text();
    QVERIFY2(withoutMnemonic(w->summaryText()).contains(withoutMnemonic(chosen)), qPrintable(w->summaryText()));
    QCOMPARE(w->plot().bars.back().label,
             analysis.endsWith("(2)") ? QString("F última visita") : QString("F pendientes"));
    // Every file the study wrote, by its whole path; 20 replicates are too
    // few for a power: the status says so.
    const QString message = windowStatus(&f)->currentMessage();
    QVERIFY2(message.startsWith(QString("Potencia: 20 réplicas ajustadas; resultados en %1; su diseño en %1.diseno; "
                                        "datos en %2. Aviso: la potencia del "
                                        "grupo 2 - 1 sale de 20 réplicas (txtNumReplicas): error estándar Monte "
                                        "Carlo 0,1")
                                    .arg(dir.filePath("p.csv"), dir.filePath("d.txt"))),
             qPrintable(message));
  }

  // The series of the plot from the rows of the results file.
  void thePlotShowsEachComparisonAndItsEstimates() {
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "3", "10", "30");
    machine().reseed(5);
    click(&f, "cmdPotencia");
    QVERIFY(f.powerWindow());
    const PowerPlot& plot = f.powerWindow()->plot();
    const std::vector<PowerResultRow> rows = rowsOf(dir.filePath("p.csv"));
    QCOMPARE(plot.replicates, 30);
    QCOMPARE(plot.level, 0.05);
    QCOMPARE(plot.bars.size(), qsizetype(3));
    QCOMPARE(plot.histograms.size(), qsizetype(2));
    // The order expected of the bars: groups 2 and 3, each against group 1, then 0, which marks
    // the joint test.
    const int groups[] = {2, 3, 0};
    for (int i = 0; i < 3; ++i) {
      const PowerBar& b = plot.bars[i];
      QCOMPARE(b.grupo, groups[i]);
      long tested = 0, rejected = 0;
      for (const PowerResultRow& r : rows) {
        // The joint p-value is taken from the rows of group 2 alone; counting those of group 3 as
        // well would count each replicate twice, 60 instead of 30. Fits that did not converge
        // leave both the numerator and the denominator, while boundary fits stay in.
        if (r.group != (b.grupo == 0 ? 2 : b.grupo) || r.status == FitStatus::NotConverged) continue;
        ++tested;
        if ((b.grupo == 0 ? r.pGlobal : r.p) < 0.05) ++rejected;
      }
      QCOMPARE(b.tested, tested);
      QCOMPARE(b.power, double(rejected) / tested);
      // The limits are not recomputed here, only required to enclose the estimated power and to
      // stay within 0 and 1.
      QVERIFY(b.low <= b.power && b.power <= b.high);
      QVERIFY(0 <= b.low && b.high <= 1);
    }
    QCOMPARE(plot.bars[2].label, QString("F pendientes"));
    for (int i = 0; i < 2; ++i) {
      const EstimateHistogram& h = plot.histograms[i];
      QCOMPARE(h.grupo, i + 2);
      // Effect sizes 1 and 2 over the time of V1, 1.
      QCOMPARE(h.trueValue, double(i + 1));
      // The starting values lie far outside any plausible estimate, so the first row accepted sets
      // both the lowest and the highest.
      double lo = 1e300, hi = -1e300, sum = 0;
      long n = 0;
      for (const PowerResultRow& r : rows)
        if (r.group == h.grupo && r.status != FitStatus::NotConverged) {
          lo = std::min(lo, r.estimate);
          hi = std::max(hi, r.estimate);
          sum += r.estimate;
          ++n;
        }
      QCOMPARE(h.estimates, n);
      long counted = 0;
      for (long c : h.counts) counted += c;
      // The highest estimate falls exactly on the right edge of the last bin; a sum equal to n
      // shows that it was counted and not dropped.
      QCOMPARE(counted, n);
      // Sturges' rule for the number of bins: with all 30 fits converged, log2(30) is about 4.91,
      // rounded up to 5, plus 1 gives 6 bins.
      QCOMPARE(h.counts.size(), qsizetype(std::ceil(std::log2(double(n))) + 1));
      QCOMPARE(h.start, lo);
      // The bins must span exactly from the lowest to the highest estimate. The tolerance grows
      // with the size of hi, and the 1 keeps it from vanishing when hi is near zero.
      QVERIFY(std::abs(h.start + h.width * h.counts.size() - hi) < 1e-12 * (1 + std::abs(hi)));
      QVERIFY(std::abs(h.meanEstimate - sum / n) < 1e-12);
    }

    // Saved as the data plot is.
    PlotWindow* view = f.powerWindow()->plotView();
    // Takes the place of the file dialog. The SVG name is given without an extension on purpose:
    // the file is read back below as potencia.svg, so saving has to add it. The chooser refers to
    // the local dir and is removed before the test ends.
    PlotWindow::setSavePathChooser([&](QWidget*, const QString& filter) {
      return dir.filePath(filter.startsWith("SVG") ? "potencia" : "potencia.png");
    });
    click(view, "cmdGuardarPng");
    click(view, "cmdGuardarSvg");
    PlotWindow::setSavePathChooser({});
    // The saved picture has a fixed size, whatever the size of the window on the screen.
    QCOMPARE(QImage(dir.filePath("potencia.png")).size(), QSize(1200, 800));
    QVERIFY(contents(dir.filePath("potencia.svg")).contains("<svg"));
  }

  // The bar counts the replicates fitted; "Cancelar" stops the study, whose
  // results file keeps the whole rows of the replicates finished.
  void theBarCountsReplicatesAndCancelKeepsWholeRows() {
    QTemporaryDir dir;
    Form2 f;
    f.show();
    study(&f, dir.path(), "2", "200", "32000");
    int maximum = 0, value = 0;
    QString label;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
      QProgressDialog* progress = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if ((progress = w->findChild<QProgressDialog*>(QStringLiteral("dlgProgreso")))) break;
      if (!progress || !progress->isVisible() || progress->value() <= 0) return;
      maximum = progress->maximum();
      value = progress->value();
      label = progress->labelText();
      poll->stop();
      QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    poll->start();
    setProgressDelay(0);
    click(&f, "cmdPotencia");
    setProgressDelay(500);
    delete poll;
    QCOMPARE(interruptionCause(), 0);
    QCOMPARE(maximum, 32000);
    QVERIFY(value > 0);
    QVERIFY2(label.startsWith(QString("Potencia: %1 de 32.000 réplicas ajustadas").arg(groupedCount(value))),
             qPrintable(label));

    const QByteArray data = contents(dir.filePath("p.csv"));
    QVERIFY(data.endsWith("\r\n"));
    const std::vector<PowerResultRow> rows = rowsOf(dir.filePath("p.csv"));
    std::set<long> replicates;
    for (const PowerResultRow& r : rows) replicates.insert(r.replicate);
    const long kept = long(replicates.size());
    QVERIFY(kept >= value && kept < 32000);
    QCOMPARE(long(rows.size()), kept);  // one comparison per replicate, none cut
    QCOMPARE(*replicates.rbegin(), kept);
    // A study stopped this early may add the warning of too few replicates.
    const QString status = windowStatus(&f)->currentMessage();
    QVERIFY2(status.startsWith(
                 QString("Cancelado: %1 de 32.000 réplicas ajustadas; %2 conserva sus filas, y %3 las líneas escritas")
                     .arg(groupedCount(kept))
                     .arg(dir.filePath("p.csv"), dir.filePath("d.txt"))),
             qPrintable(status));
    QVERIFY(f.powerWindow());
    QVERIFY2(f.powerWindow()->summaryText().startsWith(
                 QString("Estudio interrumpido: %1 de 32.000 réplicas ajustadas").arg(groupedCount(kept))),
             qPrintable(f.powerWindow()->summaryText()));
    QCOMPARE(f.powerWindow()->plot().replicates, kept);
    // Told as information, in the words of the status bar.
    QCOMPARE(shown_, QStringList{windowStatus(&f)->currentMessage()});
  }

  // Closed, the result comes back with "Ver resultados"; the next study
  // shows in the same window.
  void theResultComesBackAfterItsWindowIsClosed() {
    QTemporaryDir dir;
    Form2 f;
    f.show();
    auto* again = child<QPushButton>(&f, "cmdResultados");
    // The button stays hidden until there is a result to come back to.
    QVERIFY(again->isHidden());
    study(&f, dir.path(), "2", "6", "4");
    click(&f, "cmdPotencia");
    PowerWindow* w = f.powerWindow();
    QVERIFY(w && w->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->windowTitle(), QString("Potencia del diseño: p.csv"));
    QVERIFY(!again->isHidden());
    // Keys as the window system delivers them.
    QTest::keyClick(w->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
    click(&f, "cmdResultados");
    // The same pointer as before: closing the window only hides it, and both cmdResultados and a
    // new study show that same object again.
    QCOMPARE(f.powerWindow(), w);
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    click(&f, "cmdPotencia");
    QCOMPARE(f.powerWindow(), w);
    QVERIFY(w->isVisible());
    // The results file is one click away too.
    QList<QUrl> opened;
    // Records the address instead of starting a program of the desktop, and returns true as if it
    // had opened. It refers to the local list, so it is removed right after the click.
    WindowStatus::setDesktopOpener([&](const QUrl& url) {
      opened.append(url);
      return true;
    });
    click(&f, "cmdAbrir");
    WindowStatus::setDesktopOpener({});
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("p.csv"))});
  }

  // The plot writes its numbers with the separator the study used, and says
  // under it how many fits ended on a boundary or failed.
  void thePlotUsesTheWindowsSeparatorAndCountsTheBoundaryFits_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("level");  // as the plot writes 0,05
    QTest::newRow("comma") << int(SeparatorChoice::Comma) << "0,05";
    QTest::newRow("point") << int(SeparatorChoice::Point) << "0.05";
  }
  void thePlotUsesTheWindowsSeparatorAndCountsTheBoundaryFits() {
    QFETCH(int, choice);
    QFETCH(QString, level);
    QTemporaryDir dir;
    Form2 f;
    programSettings().chooseSeparator(SeparatorChoice(choice));
    study(&f, dir.path(), "3", "8", "40");
    machine().reseed(3);
    click(&f, "cmdPotencia");
    QVERIFY2(shown_.isEmpty(), qPrintable(shown_.join('\n')));
    const PowerPlot& plot = f.powerWindow()->plot();
    QCOMPARE(plot.decimal, level[1].unicode());
    long boundary = 0, failed = 0;
    for (const PowerResultRow& r : rowsOf(dir.filePath("p.csv"))) {
      if (r.group != 2) continue;
      boundary += r.status == FitStatus::Boundary;
      failed += r.status == FitStatus::NotConverged;
    }
    QVERIFY2(boundary > 0, "the design should put some fits on the boundary");
    const QStringList notes = powerPlotNotes(plot);
    QCOMPARE(notes.size(), qsizetype(4));
    QCOMPARE(notes[0], QString("40 réplicas ajustadas; nivel de significación %1 (línea discontinua)").arg(level));
    // What the picture shows, saved or not: the analysis, its df rule and the patients.
    QVERIFY2(notes[2].startsWith("Análisis: Pendientes aleatorias"), qPrintable(notes[2]));
    QVERIFY2(notes[3].startsWith("Grados de libertad: Clásicos") && notes[3].endsWith("; 8 pacientes por grupo"),
             qPrintable(notes[3]));
    QVERIFY2(notes[1].startsWith(QString("Ajustes en la frontera: %1 de 40 (").arg(boundary)), qPrintable(notes[1]));
    QVERIFY2(notes[1].contains(QString("sin convergencia: %1 (").arg(failed)), qPrintable(notes[1]));
  }

  // One to four differences (two to five groups): every part of the picture
  // in the area and clear of the others, one row per difference up to two,
  // two columns past that; the window's picture and the saved one alike.
  void thePlotLaysOutOneToFourComparisons_data() {
    QTest::addColumn<int>("differences");
    QTest::addColumn<QSizeF>("area");
    for (int n = 1; n <= 4; ++n) {
      // A height of 0 marks the window's case; the test replaces it with the minimum height the
      // plot asks for.
      QTest::addRow("%d in the window", n) << n << QSizeF(950, 0);
      QTest::addRow("%d saved", n) << n << QSizeF(1200, 800);
    }
  }
  void thePlotLaysOutOneToFourComparisons() {
    QFETCH(int, differences);
    QFETCH(QSizeF, area);
    PowerPlot plot;
    plot.replicates = 100;
    // Group 1 is the reference, so n differences are groups 2 to n + 1; four differences end at
    // group 5.
    for (int g = 2; g <= differences + 1; ++g) {
      plot.bars.append(PowerBar{g, QString("grupo %1 - 1").arg(g), 0.5, 0.4, 1.0, 100});
      plot.fits.append(ComparisonFits{QString("grupo %1 - 1").arg(g), 100, 54, 0});
      EstimateHistogram h;
      h.grupo = g;
      h.label = QString("grupo %1 - 1").arg(g);
      h.start = -1;
      h.width = 0.5;
      // The counts add up to 100, the same as estimates. Seven bins of 0.5 from -1 reach 2.5, so
      // the true value 0.3 and the mean 0.31 fall inside the picture, in the third bin.
      h.counts = {1, 5, 20, 40, 20, 10, 4};
      h.estimates = 100;
      h.trueValue = 0.3;
      h.meanEstimate = 0.31;
      plot.histograms.append(h);
    }
    // The joint test gets a bar only when there is more than one difference to join, so four
    // differences make five bars.
    if (differences >= 2) {
      plot.bars.append(PowerBar{0, "F pendientes", 1.0, 0.96, 1.0, 100});
      plot.fits.append(ComparisonFits{"F pendientes", 100, 54, 0});
    }
    // In the window the canvas is never lower than the plot asks.
    if (area.height() == 0) area.setHeight(powerPlotMinimumHeight(plot));
    const QRectF whole(QPointF(0, 0), area);
    const PowerPlotLayout l = powerPlotLayout(whole, plot);
    QList<QRectF> parts = {l.title, l.bars, l.notes};
    parts += l.histograms;
    QCOMPARE(l.histograms.size(), qsizetype(differences));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      QVERIFY2(whole.contains(parts[i]), qPrintable(QString("part %1 leaves the area").arg(i)));
      // QRectF::intersects is false for rectangles that only share an edge, so parts may touch.
      // Four differences give seven parts, each compared with every later one.
      for (qsizetype j = i + 1; j < parts.size(); ++j)
        QVERIFY2(!parts[i].intersects(parts[j]), qPrintable(QString("parts %1 and %2 overlap").arg(i).arg(j)));
    }
    // Histograms in one column share their left edge, so the number of distinct rounded edges is
    // the number of columns.
    std::set<int> columns;
    for (const QRectF& h : l.histograms) {
      columns.insert(qRound(h.left()));
      QVERIFY2(h.height() >= 120, qPrintable(QString("a histogram %1 px high").arg(h.height())));
    }
    QCOMPARE(columns.size(), size_t(differences <= 2 ? 1 : 2));
    // The bars' labels get a slot as wide as their longest line.
    QVERIFY(l.bars.width() >= (QFontMetricsF(baseFont(8.5)).horizontalAdvance("pendientes") + 10) * plot.bars.size());
    // Nothing in the image is compared; this only runs the painting code for every layout. The
    // painter is declared after the image so that it is destroyed first, as Qt requires.
    QImage image(area.toSize(), QImage::Format_ARGB32);
    QPainter painter(&image);
    paintPowerPlot(painter, whole, plot, "Potencia: p.csv");
  }

  // The values the run left out, per group and visit, and in the monotone
  // mode who left at each visit: the batch order's table, in the window.
  void theResultsWindowShowsTheDropoutTheRunMade_data() {
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<bool>("monotone");
    QTest::newRow("MCAR") << "optMecanismo(1)" << false;
    QTest::newRow("MAR, for good") << "optMecanismo(2)" << true;
    QTest::newRow("MNAR, for good") << "optMecanismo(3)" << true;
  }
  void theResultsWindowShowsTheDropoutTheRunMade() {
    QFETCH(QString, mechanism);
    QFETCH(bool, monotone);
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "3", "15", "12");
    setField(&f, "txtAbanonosGenerales", "20");
    setField(&f, "txtEfectoAbandono", "0,8");
    child<QRadioButton>(&f, mechanism)->click();
    child<QCheckBox>(&f, "chkAbandonoDefinitivo")->setChecked(monotone);
    machine().reseed(17);
    click(&f, "cmdPotencia");
    QVERIFY2(shown_.isEmpty(), qPrintable(shown_.join('\n')));
    std::ostringstream out, err;
    const std::string d = dir.path().toStdString();
    QCOMPARE(runBatch({"potencia", "--semilla", "17", "txtNumGrupos=3", "txtNumCasos=15", "txtNumReplicas=12",
                       "txtAbanonosGenerales=20", "txtEfectoAbandono=0,8", mechanism.toStdString() + "=1",
                       std::string("chkAbandonoDefinitivo=") + (monotone ? "1" : "0"), "txtBaseDatos=" + d + "/b.txt",
                       "txtResultados=" + d + "/b.csv"},
                      out, err),
             0);
    const QString batch = QString::fromStdString(out.str());
    const qsizetype start = batch.indexOf("Valores que faltan");
    QVERIFY2(start > 0, qPrintable(batch));
    // The window writes its numbers with its own separator.
    const QString table = batch.mid(start).trimmed().replace(u'.', u',');
    const QString shown = f.powerWindow()->summaryText();
    QVERIFY2(shown.endsWith(table), qPrintable(shown + "\n---\n" + table));
    QCOMPARE(shown.contains("Abandonan en la visita"), monotone);
  }

  // The summary copies as tab-separated text, which a spreadsheet splits
  // into the table's cells.
  void theSummaryCopiesAsTabSeparatedText() {
    QCOMPARE(paddedTextAsTsv("Potencia del diseño: 4 réplicas, nivel 0,05\n"
                             "                  grupo 2 - 1    F última visita\n"
                             "potencia               0,2500             1,0000  \n"
                             "diferencia real             1                  -"),
             QString("Potencia del diseño: 4 réplicas, nivel 0,05\n"
                     "\tgrupo 2 - 1\tF última visita\n"
                     "potencia\t0,2500\t1,0000\n"
                     "diferencia real\t1\t-\n"));
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "2", "6", "4");
    click(&f, "cmdPotencia");
    auto* box = child<QPlainTextEdit>(f.powerWindow(), "txtResumenPotencia");
    QGuiApplication::clipboard()->clear();
    box->findChild<QAction*>("mnuCopiarTexto")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, paddedTextAsTsv(box->toPlainText()));
    QVERIFY2(copied.contains("\npotencia\t"), qPrintable(copied));
  }

  // The curve's table is selected and copied as tab-separated text, the
  // headers first: Ctrl+A, Ctrl+C.
  void theCurveTableCopiesAsTabSeparatedText() {
    QTemporaryDir dir;
    Form2 f;
    f.show();
    study(&f, dir.path(), "2", "6", "10");
    setField(&f, "txtTamanos", "5; 10");
    setField(&f, "txtCurva", dir.filePath("c.csv"));
    machine().reseed(2);
    click(&f, "cmdCurvaPotencia");
    auto* window = static_cast<CurveWindow*>(f.findChild<QWidget*>("frmCurvaPotencia"));
    QVERIFY(window && window->isVisible());
    QTableWidget* table = window->table();
    QVERIFY(QTest::qWaitForWindowActive(window));
    table->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(table->selectedItems().size(), table->rowCount() * table->columnCount());
    QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), table->rowCount() + 1);
    QCOMPARE(lines[0], QString("Tamaño\tGrupo\tPotencia\tIC 95 %\tAnalítica\tGlobal"));
    for (int r = 0; r < table->rowCount(); ++r) {
      QStringList cells;
      for (int k = 0; k < table->columnCount(); ++k) cells << table->item(r, k)->text();
      QCOMPARE(lines[r + 1], cells.join('\t'));
    }
    // A part of it: those cells only, under their headers.
    table->clearSelection();
    table->item(1, 2)->setSelected(true);
    table->item(1, 5)->setSelected(true);
    QCOMPARE(selectedCellsAsTsv(*table),
             QString("Potencia\tGlobal\n%1\t%2\n").arg(table->item(1, 2)->text(), table->item(1, 5)->text()));
  }

  // A curve cancelled after its grid, while the search narrows the answer
  // down, claims no answer: it names the sizes that already reach the target
  // and those between which the answer lies, in the window, the plot's notes
  // and the batch command's words.
  void aCancelledCurveNamesTheSizesThatReachedTheTarget() {
    QTemporaryDir dir;
    Form2 f;
    f.show();
    study(&f, dir.path(), "2", "10", "3000");
    // An effect whose answer lies near 160: the search fits sizes about as
    // large as the grid's last, so it outlasts the progress box's ticks.
    setField(&f, "txtEffectSize(1)", "0,5");
    setField(&f, "txtTamanos", "4; 300");
    setField(&f, "txtCurva", dir.filePath("c.csv"));
    machine().reseed(9);
    // Past the grid's two sizes, into the search.
    std::unique_ptr<QTimer> poll(cancelWhen([](int value) { return value > 2 * 3000 + 20; }));
    setProgressDelay(0);
    click(&f, "cmdCurvaPotencia");
    setProgressDelay(500);
    QCOMPARE(interruptionCause(), 0);
    auto* window = static_cast<CurveWindow*>(f.findChild<QWidget*>("frmCurvaPotencia"));
    QVERIFY(window && window->isVisible());
    const QString answer = child<QLabel>(window, "lblRespuestaCurva")->text();
    QVERIFY2(answer.startsWith("Curva interrumpida: "), qPrintable(answer));
    QVERIFY2(answer.contains("Búsqueda detenida antes de la respuesta: "), qPrintable(answer));
    QVERIFY2(answer.contains("la potencia objetivo de 0,8 ") && answer.contains(" 300 ("), qPrintable(answer));
    QVERIFY2(answer.contains("el tamaño mínimo está entre ") || answer.contains("el tamaño mínimo es "),
             qPrintable(answer));
    QVERIFY2(!answer.contains("Ningún"), qPrintable(answer));
    const QStringList notes = curvePlotNotes(window->plot());
    QVERIFY2(notes.contains(answer.mid(answer.indexOf("Búsqueda"))), qPrintable(notes.join('\n')));
    QVERIFY2(notes.last().startsWith("Grados de libertad: "), qPrintable(notes.last()));
    // The file keeps the rows of the sizes finished.
    QVERIFY(contents(dir.filePath("c.csv")).contains("\r\n300,2,3000,"));
  }

  // A study field the run would refuse is refused before the question of
  // how the other fields read, naming its caption, with the focus on it.
  void aStudyFieldTheRunRefusesIsRefusedBeforeAnyQuestion_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("level") << "cmdPotencia"
                           << "txtNivel"
                           << "0.05";
    QTest::newRow("curve's target") << "cmdCurvaPotencia"
                                    << "txtPotenciaObjetivo"
                                    << "80";
    QTest::newRow("curve's sizes") << "cmdCurvaPotencia"
                                   << "txtTamanos"
                                   << "10, 20, 30";
  }
  void aStudyFieldTheRunRefusesIsRefusedBeforeAnyQuestion() {
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QTemporaryDir dir;
    programSettings().chooseSeparator(SeparatorChoice::Comma);
    Form2 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    study(&f, dir.path(), "2", "5", "3");
    setField(&f, "txtCurva", dir.filePath("c.csv"));
    setField(&f, "Mu", "8.34");  // a field that reads otherwise: the question would come
    setField(&f, field, text);
    int questions = 0;
    setReadingQuestion([&](const QString&) {
      ++questions;
      return true;
    });
    click(&f, command);
    setReadingQuestion({});
    QCOMPARE(questions, 0);
    QCOMPARE(shown_.size(), qsizetype(1));
    QVERIFY2(isFailureMessage(shown_[0]), qPrintable(shown_[0]));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(&f, field));
    QVERIFY(!QFile::exists(dir.filePath("p.csv")) && !QFile::exists(dir.filePath("c.csv")));
  }

  // A level outside (0, 1) stops the study before it writes a thing.
  void aBadLevelIsAFailureAndWritesNothing() {
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "2", "5", "3");
    setField(&f, "txtNivel", "1,5");
    click(&f, "cmdPotencia");
    // Exactly one message, and neither the data nor the results file exists: the level has to be
    // checked before either is opened. There is no result window either, since there is no result.
    QCOMPARE(shown_.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("p.csv")));
    QVERIFY(!QFile::exists(dir.filePath("d.txt")));
    QVERIFY(!f.powerWindow());
  }
};

QTEST_MAIN(PowerWindowTest)
#include "power_window_test.moc"
