// The windows on a screen 1024 pixels wide (the offscreen platform's screen
// is set to 1024 x 768 for this program): nothing scrolls sideways, the
// columns wrap rather than scroll where a window is narrower, the dialogs
// and the result windows open centred on their parent, the flow layout's
// arithmetic, and lettering that reads under light, dark and high-contrast
// palettes.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ui/appearance.h"
#include "ui/flow_layout.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/plot_window.h"
#include "ui/power_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/reading_marks.h"
#include "ui/window_status.h"
#include "window_driving.h"

using namespace simensayo;
using namespace simensayo::ui;
using namespace simensayo::ui::testing;

namespace {

// A widget of a given preferred and least width.
class Block final : public QWidget {
 public:
  // The `wanted` width is what the block asks for and `least` is how far it may be narrowed. Both
  // hints share one height, so narrowing a block never makes it taller and the expected row
  // heights stay simple sums.
  Block(int wanted, int least, int height) : wanted_(wanted, height), least_(least, height) {
    // Preferred lets a layout take the width below the hint, while Fixed holds the height at it,
    // so a 20 px block in a 30 px row stays 20 px high.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return wanted_; }
  QSize minimumSizeHint() const override { return least_; }

 private:
  QSize wanted_, least_;
};

// Checks each scroll area inside `window`, which must already be shown, since a scroll bar in a
// hidden window is never visible. A failed check returns from this helper alone: the test is
// marked as failed, yet its caller goes on to the next statement. The message gives the width the
// contents need and the width the viewport has.
void expectNoSidewaysScrolling(QWidget* window) {
  for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
    QVERIFY2(!area->horizontalScrollBar()->isVisible(), qPrintable(QString("%1 scrolls sideways: %2 px in %3")
                                                                       .arg(area->objectName())
                                                                       .arg(area->widget()->minimumSizeHint().width())
                                                                       .arg(area->viewport()->width())));
  }
}

QPalette darkPalette() {
  // The two arguments are the button and window colours, from which Qt derives the remaining
  // roles. The roles set below replace the derived ones in every colour group, active, inactive
  // and disabled.
  QPalette p(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
  p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x30));
  p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x5d, 0xa8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  return p;
}

QPalette highContrastPalette() {
  QPalette p(Qt::black, Qt::black);
  // Lettering is white on black everywhere except on the highlight, which is a light colour here
  // and so takes black text, the reverse of the dark palette.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
    p.setColor(role, Qt::white);
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::ToolTipBase, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
  return p;
}

}  // namespace

// Qt Test calls initTestCase() once, then each test slot once for every row of its `_data` slot,
// with cleanup() after each row, and cleanupTestCase() at the end. The regional settings, the
// message handler, the working folder and the application palette belong to the whole process, so
// whatever a test changes there reaches the following ones unless it is put back.
class LayoutTest : public QObject {
  Q_OBJECT

  QString startFolder_;

 private slots:
  void initTestCase() {
    // The expected positions and fits hold for this screen size only. A failure here, in
    // initTestCase(), stops Qt Test from running any of the tests.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    // The decimal comma is what later makes "8.34" a misread number and "8,34" a good one in the
    // palette test.
    machine().setRegional(RegionalSettings::withDecimal(u','));
    startFolder_ = programSettings().workingFolder();
    // The handler discards every message, and stays in place for all the tests until
    // cleanupTestCase() takes it off.
    setMessageHandler([](const QString&) {});
  }
  // Runs after a failed row too. The tests point the working folder at a QTemporaryDir that is
  // deleted when they return, so the setting must not outlive them.
  void cleanup() { programSettings().setWorkingFolder(startFolder_); }
  void cleanupTestCase() { setMessageHandler({}); }

  void everyWindowFitsTheWidthOfTheScreen_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("Form1") << "Form1";
    QTest::newRow("Form2") << "Form2";
    QTest::newRow("Form3") << "Form3";
    QTest::newRow("FormVisitas") << "FormVisitas";
    QTest::newRow("power results, four differences") << "potencia";
  }
  void everyWindowFitsTheWidthOfTheScreen() {
    QFETCH(QString, window);
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    // "potencia" is no window name for makeWindow(): that row starts from Form2 and reaches the
    // results window through its button.
    std::unique_ptr<QWidget> w(makeWindow(window == "potencia" ? "Form2" : window));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QWidget* shown = w.get();
    if (window == "potencia") {
      // Five groups give the four differences that the row is named after.
      setField(w.get(), "txtNumGrupos", "5");
      setField(w.get(), "txtNumReplicas", "20");
      // A fixed seed, set just before the click, gives the calculation the same random start each
      // time.
      machine().reseed(2);
      click(w.get(), "cmdPotencia");
      // The cast holds because this branch is taken only when the window was made as "Form2"
      // above.
      shown = static_cast<Form2*>(w.get())->powerWindow();
      QVERIFY(shown);
      QVERIFY(QTest::qWaitForWindowExposed(shown));
    }
    // Compares the frame, title bar and borders included, with the area left free by panels.
    // `contains` tests the position as well as the size, so a window that is small enough but
    // hangs over an edge fails too.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(free.contains(shown->frameGeometry()), qPrintable(QString("%1 x %2 at %3, %4")
                                                                   .arg(shown->frameGeometry().width())
                                                                   .arg(shown->frameGeometry().height())
                                                                   .arg(shown->x())
                                                                   .arg(shown->y())));
    expectNoSidewaysScrolling(shown);
    if (window == "Form2" || window == "Form3") {
      // The three columns of frames side by side.
      const int left = child<QWidget>(shown, "colIzquierda")->mapTo(shown, QPoint()).y();
      // The columns may have different parents, so each origin is mapped to the window before the
      // heights are compared. Equal y means that the flow put them in one row.
      QCOMPARE(child<QWidget>(shown, "colCentro")->mapTo(shown, QPoint()).y(), left);
      QCOMPARE(child<QWidget>(shown, "Frame3(0)")->mapTo(shown, QPoint()).y(), left);
    }
    if (window == "FormVisitas")  // the two columns side by side
      QCOMPARE(child<QWidget>(shown, "colDerecha")->mapTo(shown, QPoint()).y(),
               child<QWidget>(shown, "colIzquierda")->mapTo(shown, QPoint()).y());
  }

  // Narrower than its three columns, a window puts the visits under the
  // others and still does not scroll sideways.
  void aNarrowWindowWrapsItsColumns() {
    Form2 f;
    f.show();
    f.resize(800, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // A resize of a shown window may take effect only after some events, so this waits for it. It
    // also fails if the window's own minimum width keeps it above 800.
    QTRY_COMPARE(f.width(), 800);
    expectNoSidewaysScrolling(&f);
    // A greater y is further down: the visits frame has gone to a lower row than the centre
    // column.
    QVERIFY(child<QWidget>(&f, "Frame3(0)")->mapTo(&f, QPoint()).y() >
            child<QWidget>(&f, "colCentro")->mapTo(&f, QPoint()).y());
  }

  // With no window manager to place them, the dialogs and the result windows
  // open centred on the window they belong to.
  void windowsOpenCentredOnTheirParent() {
    QTemporaryDir dir;
    QVERIFY(programSettings().setWorkingFolder(dir.path()));
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.frameGeometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    auto centredOn = [](QWidget* w, QWidget* on) {
      // Centres are whole pixels, so an odd size on an even one cannot match exactly; one pixel
      // either way is allowed for that rounding.
      const QPoint d = w->frameGeometry().center() - on->frameGeometry().center();
      return std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
    };
    bool checked = false;
    // Queued before the click because the click opens a modal dialog and returns only once that
    // closes. The timer fires inside the dialog's own event loop, while the locals captured by
    // reference are still alive.
    QTimer::singleShot(0, [&] {
      auto* f = dynamic_cast<Form2*>(QApplication::activeModalWidget());
      QVERIFY(f);
      // A failed QVERIFY leaves the lambda at once. The guard closes the dialog on that path as
      // well, since otherwise the click below would never return and the test would hang.
      const auto closing = qScopeGuard([f] { f->close(); });
      QVERIFY(QTest::qWaitForWindowExposed(f));
      QVERIFY2(centredOn(f, &main), qPrintable(QString("at %1, %2").arg(f->x()).arg(f->y())));
      setField(f, "txtNumReplicas", "3");
      click(f, "Command2");
      // The plot is asked for after Command2 has run, and is checked against the dialog, its
      // parent, not against the main window.
      PlotWindow* plot = windowStatus(f)->showPlot();
      QVERIFY(QTest::qWaitForWindowExposed(plot));
      QVERIFY2(centredOn(plot, f), qPrintable(QString("at %1, %2").arg(plot->x()).arg(plot->y())));
      click(f, "cmdPotencia");
      QVERIFY(f->powerWindow());
      QVERIFY(QTest::qWaitForWindowExposed(f->powerWindow()));
      QVERIFY(centredOn(f->powerWindow(), f));
      // Reached only if every check above passed. The checks in the lambda cannot end the outer
      // function, so the flag tells it whether the lambda ran to its end.
      checked = true;
    });
    click(&main, "cmdMoeloGeneral");
    QVERIFY(checked);
  }

  // The flow layout: items side by side while they fit, a new row when not;
  // told to, it narrows its items to their least widths before wrapping.
  void theFlowLayoutWrapsAndNarrows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrowFirst");
    // `xs`, `ys` and `widths` hold one entry per block, in the order the blocks are added. Blocks
    // are centred vertically in their row: 20 px in a 30 px row starts at y = 5.
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QList<int>>("ys");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("height");  // heightForWidth
    // Blocks 100 (least 60) x 20, 150 (least 90) x 30, 80 (least 80) x 20, 10 apart, rows 5 apart.
    QTest::newRow("all fit") << 400 << false << QList<int>{0, 110, 270} << QList<int>{5, 0, 5}
                             << QList<int>{100, 150, 80} << 30;
    // The first two take 100 + 10 + 150 = 260; the third would need 350, over 300. The second row
    // starts at 30 + 5 = 35 and ends at 55, the total height.
    QTest::newRow("the third wraps") << 300 << false << QList<int>{0, 110, 0} << QList<int>{5, 0, 35}
                                     << QList<int>{100, 150, 80} << 55;
    // Narrowed, each gives up a share of what it can (40, 60 and 0 px) in
    // proportion: 50 px short of 350 takes 20 and 30.
    QTest::newRow("narrowed to fit") << 300 << true << QList<int>{0, 90, 220} << QList<int>{5, 0, 5}
                                     << QList<int>{80, 120, 80} << 30;
    // Even at their least widths the three need 60 + 10 + 90 + 10 + 80 = 250, so the third wraps.
    // The other two are 60 px over 200 and share that 40 to 60: 24 and 36 less, giving 76 and 114,
    // which fill the row exactly.
    QTest::newRow("too narrow even so") << 200 << true << QList<int>{0, 86, 0} << QList<int>{5, 0, 35}
                                        << QList<int>{76, 114, 80} << 55;
    // One block to a row, each cut to the 50 px there is, below even its least width. Rows start
    // at 0, 20 + 5 = 25 and 25 + 30 + 5 = 60, and the last ends at 80.
    QTest::newRow("narrower than one") << 50 << false << QList<int>{0, 0, 0} << QList<int>{0, 25, 60}
                                       << QList<int>{50, 50, 50} << 80;
  }
  void theFlowLayoutWrapsAndNarrows() {
    QFETCH(int, width);
    QFETCH(bool, narrowFirst);
    QFETCH(QList<int>, xs);
    QFETCH(QList<int>, ys);
    QFETCH(QList<int>, widths);
    QFETCH(int, height);
    QWidget host;
    auto* flow = new FlowLayout(&host, 10, 5);
    // Without this the style's default margins would shift every expected position.
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setShrinkBeforeWrapping(narrowFirst);
    // Adding a block to the layout makes `host` its parent, so the blocks are deleted with it.
    QList<Block*> blocks = {new Block(100, 60, 20), new Block(150, 90, 30), new Block(80, 80, 20)};
    for (Block* b : blocks) flow->addWidget(b);
    // Asked before any geometry is set: the height must follow from the width alone, as a parent
    // layout needs it to.
    QCOMPARE(flow->heightForWidth(width), height);
    flow->setGeometry(QRect(0, 0, width, height));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
      QCOMPARE(blocks[i]->x(), xs[i]);
      QCOMPARE(blocks[i]->y(), ys[i]);
      QCOMPARE(blocks[i]->width(), widths[i]);
    }
  }

  // The coloured labels and the headings read on their backgrounds, and a
  // misread field's tint lets its text read, whatever the palette.
  void theLetteringReadsUnderEveryPalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QApplication::palette();
    QTest::newRow("dark") << darkPalette();
    QTest::newRow("high contrast") << highContrastPalette();
  }
  void theLetteringReadsUnderEveryPalette() {
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    // Set before the windows are made, so that they build their colours from this palette.
    QApplication::setPalette(palette);
    for (const char* name : {"Form1", "Form2", "Form3", "FormVisitas"}) {
      std::unique_ptr<QWidget> w(makeWindow(name));
      for (QLabel* l : w->findChildren<QLabel*>()) {
        // Only labels that paint their own background are judged here, against that background.
        // The headings drawn on the window's colour come next.
        if (!l->autoFillBackground()) continue;
        const QPalette p = l->palette();
        QVERIFY2(contrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= kLargeTextContrast,
                 qPrintable(QString("%1 %2").arg(name, l->objectName())));
      }
      // The headings in the highlight colour, on the window and on the tooltip colour.
      for (const char* heading : {"Label1", "Label5", "lblTitulo"}) {
        // Not every window has all three headings, and one that fills its own background was
        // already checked above.
        auto* l = w->findChild<QLabel*>(heading);
        if (!l || l->autoFillBackground()) continue;
        // Large lettering is held to the lower contrast limit, smaller lettering to the stricter
        // one.
        const double least = l->font().pointSizeF() >= kLargeSize ? kLargeTextContrast : kReadableContrast;
        // The small allowance absorbs floating-point error for a colour adjusted to sit right on
        // the limit.
        for (auto ground : {QPalette::Window, QPalette::ToolTipBase})
          QVERIFY2(contrastRatio(l->palette().color(QPalette::WindowText), palette.color(ground)) >= least - 1e-9,
                   qPrintable(QString("%1 %2").arg(name, heading)));
      }
      // A field the window marks as misread takes the palette's tint, and
      // its own colours back once it reads as meant.
      if (QString(name) != "Form2") continue;
      auto* mu = child<QLineEdit>(w.get(), "Mu");
      // A point where the settings expect a comma: the field is marked as soon as the text
      // changes, with no run needed.
      mu->setText("8.34");
      QVERIFY(isMarkedMisread(mu));
      QVERIFY(mu->palette().color(QPalette::Base) != palette.color(QPalette::Base));
      QVERIFY(contrastRatio(mu->palette().color(QPalette::Text), mu->palette().color(QPalette::Base)) >=
              kReadableContrast);
      mu->setText("8,34");
      QVERIFY(!isMarkedMisread(mu));
      QCOMPARE(mu->palette().color(QPalette::Base), palette.color(QPalette::Base));
      QCOMPARE(mu->palette().color(QPalette::Text), palette.color(QPalette::Text));
    }
    const QPalette marked = misreadFieldPalette(palette);
    QVERIFY(marked.color(QPalette::Base) != palette.color(QPalette::Base));
    QVERIFY(contrastRatio(marked.color(QPalette::Text), marked.color(QPalette::Base)) >= kReadableContrast);
    // Passing false undoes the mark, starting from the palette already tinted, and must give back
    // the original base colour.
    const QPalette plain = misreadFieldPalette(marked, false);
    QCOMPARE(plain.color(QPalette::Base), palette.color(QPalette::Base));
    QApplication::setPalette(before);
  }

  void readableColoursKeepWhatAlreadyReads_data() {
    QTest::addColumn<QColor>("lettering");
    QTest::addColumn<QColor>("ground");
    // `kept` tells whether the colour should come back unchanged because it already reads on its
    // ground. By the WCAG formula the blue has only about 2.2 to 1 and the light grey 1.6 to 1,
    // while yellow on black has about 19.6.
    QTest::addColumn<bool>("kept");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << true;
    QTest::newRow("blue on dark grey") << QColor(0x2a, 0x5d, 0xa8) << QColor(0x2b, 0x2b, 0x2b) << false;
    QTest::newRow("light grey on white") << QColor(0xcc, 0xcc, 0xcc) << QColor(Qt::white) << false;
    QTest::newRow("yellow on black") << QColor(Qt::yellow) << QColor(Qt::black) << true;
  }
  void readableColoursKeepWhatAlreadyReads() {
    QFETCH(QColor, lettering);
    QFETCH(QColor, ground);
    QFETCH(bool, kept);
    const QColor c = readableOn(lettering, ground);
    // The comparison works both ways: a readable colour must not be altered, and an unreadable one
    // must be. In either case the result has to reach the limit.
    QCOMPARE(c == lettering, kept);
    QVERIFY(contrastRatio(c, ground) >= kReadableContrast);
    // The largest ratio possible: (1 + 0.05) / (0 + 0.05) = 21.
    QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
  }
};

// Supplies a main() that creates the QApplication the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
