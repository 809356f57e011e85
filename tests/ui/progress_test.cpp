// The progress box of the data-file runs: the lines made of the lines
// expected as a bar, the counts grouped by the window's separator, the time
// left, and a run's count ending at its last line.

#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "general_model/window_controls.h"
#include "ui/background_run.h"
#include "ui/form2.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/texts.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { machine().setRegional(RegionalSettings::withDecimal(u',')); }
  void init() {
    setMessageHandler([](const QString& t) { qWarning("%s", qPrintable(t)); });
  }
  void cleanup() { setMessageHandler({}); }

  // The box of a data-file run shows the lines made of the lines expected,
  // grouped by the window's separator, as a bar (in thousandths past the
  // bar's range).
  void theProgressBoxCountsTheLines_data() {
    QTest::addColumn<QString>("cases");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("maximum");
    QTest::newRow("within the bar's range") << "300"
                                            << "480.000.000" << 480000000;
    QTest::newRow("beyond it") << "2000"
                               << "3.200.000.000" << 1000;
  }
  void theProgressBoxCountsTheLines() {
    QFETCH(QString, cases);
    QFETCH(QString, total);
    QFETCH(int, maximum);
    QTemporaryDir dir;
    Form2 f;
    f.show();
    const QString path = dir.filePath("largo.txt");
    setField(&f, "txtBaseDatos", path);
    setField(&f, "txtNumReplicas", "32000");
    setField(&f, "txtNumCasos", cases);
    setField(&f, "txtNumVisitas", "10");  // 5 groups x cases x 10 lines a replicate
    QString label;
    int shownMaximum = 0, value = 0;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
      auto* progress = f.findChild<QProgressDialog*>(QStringLiteral("dlgProgreso"));
      if (!progress || !progress->isVisible() || progress->value() <= 0) return;
      shownMaximum = progress->maximum();
      value = progress->value();
      label = progress->labelText();
      poll->stop();
      QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    poll->start();
    setProgressDelay(0);
    click(&f, "Command2");
    setProgressDelay(500);
    delete poll;
    QCOMPARE(shownMaximum, maximum);
    QVERIFY(value > 0 && value < maximum);
    const QString start =
        QString("Simulando: %1 de %2 líneas (").arg(maximum == 1000 ? QString() : groupedCount(value), total);
    if (maximum == 1000) QVERIFY2(label.contains(QString(" de %1 líneas (").arg(total)), qPrintable(label));
    else QVERIFY2(label.startsWith(start), qPrintable(label));
    // The file's size with the window's separator: "…/largo.txt: 12,3 MB".
    QVERIFY2(QRegularExpression("\n" + QRegularExpression::escape(path) + ": ([0-9.]+ KB|[0-9.]+,[0-9] MB)$")
                 .match(label)
                 .hasMatch(),
             qPrintable(label));
  }

  // What the box is told of a small general-model run ends at its last line,
  // and says 100 %; the time left is told once the pace is known.
  void theProgressOfARunEndsAtItsLastLine() {
    class QuietScreen final : public Screen {
     public:
      int mousePointer() const override { return 0; }
      void setMousePointer(int) override {}
      void showMessage(TextView text) override { said += toQString(text); }
      QString said;
    } screen;
    class NoOutputs final : public OutputFields {
     public:
      void setText(TextView, TextView) override {}
    } outputs;
    QTemporaryDir dir;
    WindowState w(form2Table());
    w.setText(u"txtBaseDatos", toText(dir.filePath("p.txt")));
    w.setText(u"txtNumReplicas", u"7");
    w.setText(u"txtNumCasos", u"3");
    RunCount count;
    count.heading = "Simulando";
    count.unit = "líneas";
    CountingProgress progress(count, ProgressUnit::Lines);
    RunSources sources(5, false);
    RunEnvironment env = machine().environment(screen, outputs, sources);
    env.progress = &progress;
    QVERIFY(mSimularModelGeneral(bindGeneralModel(w), env));
    QVERIFY(screen.said.isEmpty());
    const qint64 lines = countLines(dir.filePath("p.txt")) - 2;  // less the header lines
    QCOMPARE(count.total.load(), lines);
    QCOMPARE(count.done.load(), lines);
    QCOMPARE(progressText(count, lines, lines, 2500), QString("Simulando: %1 de %1 líneas (100 %)\n2 s").arg(lines));
    QCOMPARE(progressText(count, 1000, 4000, 61000),
             QString("Simulando: 1.000 de 4.000 líneas (25 %)\n1 min 1 s; quedan unos 3 min 3 s"));
    // A total that is the most a search may take says so.
    count.atMost = true;
    QCOMPARE(progressText(count, 1000, 4000, 61000),
             QString("Simulando: 1.000 de hasta 4.000 líneas (25 %)\n1 min 1 s; quedan como mucho unos 3 min 3 s"));
  }
};

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
