// The power study of the general-model window: its run against the batch
// order's, the bar of replicates fitted, cancelling, and the plot's series.

#include <cmath>
#include <set>
#include <sstream>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "analysis/power_results.h"
#include "batch/batch.h"
#include "common/interruption.h"
#include "ui/background_run.h"
#include "ui/form2.h"
#include "ui/plot_window.h"
#include "ui/power_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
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

std::vector<PowerResultRow> rowsOf(const QString& path) {
  std::istringstream in(contents(path).toStdString());
  return readPowerResults(in);
}

void study(QWidget* f, const QString& dir, const QString& groups, const QString& cases,
           const QString& replicates) {
  setField(f, "txtNumGrupos", groups);
  setField(f, "txtNumCasos", cases);
  setField(f, "txtNumReplicas", replicates);
  setField(f, "txtBaseDatos", dir + "/d.txt");
  setField(f, "txtResultados", dir + "/p.csv");
}

}  // namespace

class PowerWindowTest : public QObject {
  Q_OBJECT

  QStringList shown_;

 private slots:
  void init() {
    shown_.clear();
    programSettings().chooseSeparator(SeparatorChoice::System);
    setMessageHandler([this](const QString& text) { shown_.append(text); });
  }
  void cleanup() { setMessageHandler({}); }

  void theWindowHasTheStudyFieldsWithTheirDefaults() {
    Form2 f;
    QCOMPARE(child<QLineEdit>(&f, "txtNivel")->text(), QString("0,05"));
    QCOMPARE(child<QLineEdit>(&f, "txtResultados")->text(), QString("Potencia.csv"));
    QCOMPARE(child<QPushButton>(&f, "cmdPotencia")->text(), QString("Estimar potencia"));
    QVERIFY(child<QLabel>(&f, "lblPotenciaIndependientes")->text().contains("pacientes independientes"));
  }

  // Same texts, same seed: the same data file, results file and summary as
  // the batch order, with chkEfectosIndependientes left unticked in both.
  void theButtonWritesWhatThePowerOrderWrites() {
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "3", "12", "20");
    setField(&f, "txtNivel", "0,1");
    machine().reseed(11);
    click(&f, "cmdPotencia");
    QVERIFY2(shown_.isEmpty(), qPrintable(shown_.join('\n')));

    std::ostringstream out, err;
    const std::string d = dir.path().toStdString();
    const int rc = runBatch({"potencia", "--semilla", "11", "--decimal", ",", "txtNumGrupos=3",
                             "txtNumCasos=12", "txtNumReplicas=20", "txtNivel=0,1",
                             "txtBaseDatos=" + d + "/b.txt", "txtResultados=" + d + "/b.csv"},
                            out, err);
    QCOMPARE(rc, 0);
    const QByteArray results = contents(dir.filePath("p.csv"));
    QCOMPARE(results, contents(dir.filePath("b.csv")));
    QCOMPARE(contents(dir.filePath("d.txt")), contents(dir.filePath("b.txt")));
    QCOMPARE(results.count('\n'), 1 + 20 * 2);

    PowerWindow* w = f.powerWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    std::string table = out.str();
    QVERIFY2(table.find(w->summaryText().toStdString()) != std::string::npos, qPrintable(w->summaryText()));
    QVERIFY(w->summaryText().startsWith("Potencia del diseño: 20 réplicas, nivel 0.1"));
    QCOMPARE(windowStatus(&f)->currentMessage(),
             QString("Potencia: 20 réplicas ajustadas; resultados en %1").arg(dir.filePath("p.csv")));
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
    const int groups[] = {2, 3, 0};
    for (int i = 0; i < 3; ++i) {
      const PowerBar& b = plot.bars[i];
      QCOMPARE(b.grupo, groups[i]);
      long tested = 0, rejected = 0;
      for (const PowerResultRow& r : rows) {
        if (r.group != (b.grupo == 0 ? 2 : b.grupo) || r.status == FitStatus::NotConverged) continue;
        ++tested;
        if ((b.grupo == 0 ? r.pGlobal : r.p) < 0.05) ++rejected;
      }
      QCOMPARE(b.tested, tested);
      QCOMPARE(b.power, double(rejected) / tested);
      QVERIFY(b.low <= b.power && b.power <= b.high);
      QVERIFY(0 <= b.low && b.high <= 1);
    }
    QCOMPARE(plot.bars[2].label, QString("F pendientes"));
    for (int i = 0; i < 2; ++i) {
      const EstimateHistogram& h = plot.histograms[i];
      QCOMPARE(h.grupo, i + 2);
      // Effect sizes 1 and 2 over the time of V1, 1.
      QCOMPARE(h.trueValue, double(i + 1));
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
      QCOMPARE(counted, n);
      QCOMPARE(h.counts.size(), qsizetype(std::ceil(std::log2(double(n))) + 1));
      QCOMPARE(h.start, lo);
      QVERIFY(std::abs(h.start + h.width * h.counts.size() - hi) < 1e-12 * (1 + std::abs(hi)));
      QVERIFY(std::abs(h.meanEstimate - sum / n) < 1e-12);
    }

    // Saved as the data plot is.
    PlotWindow* view = f.powerWindow()->plotView();
    PlotWindow::setSavePathChooser([&](QWidget*, const QString& filter) {
      return dir.filePath(filter.startsWith("SVG") ? "potencia" : "potencia.png");
    });
    click(view, "cmdGuardarPng");
    click(view, "cmdGuardarSvg");
    PlotWindow::setSavePathChooser({});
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
    QVERIFY2(label.startsWith(QString("Potencia: %1 de 32000 réplicas ajustadas").arg(value)), qPrintable(label));

    const QByteArray data = contents(dir.filePath("p.csv"));
    QVERIFY(data.endsWith("\r\n"));
    const std::vector<PowerResultRow> rows = rowsOf(dir.filePath("p.csv"));
    std::set<long> replicates;
    for (const PowerResultRow& r : rows) replicates.insert(r.replicate);
    const long kept = long(replicates.size());
    QVERIFY(kept >= value && kept < 32000);
    QCOMPARE(long(rows.size()), kept);  // one comparison per replicate, none cut
    QCOMPARE(*replicates.rbegin(), kept);
    QCOMPARE(windowStatus(&f)->currentMessage(),
             QString("Cancelado: %1 de 32000 réplicas ajustadas; %2 conserva sus filas")
                 .arg(kept)
                 .arg(dir.filePath("p.csv")));
    QVERIFY(f.powerWindow());
    QVERIFY2(f.powerWindow()->summaryText().startsWith(
                 QString("Estudio interrumpido: %1 de 32000 réplicas ajustadas").arg(kept)),
             qPrintable(f.powerWindow()->summaryText()));
    QCOMPARE(f.powerWindow()->plot().replicates, kept);
    QCOMPARE(shown_.size(), 1);
    QVERIFY2(shown_[0].contains("interrumpida"), qPrintable(shown_[0]));
  }

  // A level outside (0, 1) stops the study before it writes a thing.
  void aBadLevelIsAFailureAndWritesNothing() {
    QTemporaryDir dir;
    Form2 f;
    study(&f, dir.path(), "2", "5", "3");
    setField(&f, "txtNivel", "1,5");
    click(&f, "cmdPotencia");
    QCOMPARE(shown_.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("p.csv")));
    QVERIFY(!QFile::exists(dir.filePath("d.txt")));
    QVERIFY(!f.powerWindow());
  }
};

QTEST_MAIN(PowerWindowTest)
#include "power_window_test.moc"
