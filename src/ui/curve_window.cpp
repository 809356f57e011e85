/*
 * Runs a sample size study from the form and shows its curve in a window with an answer line, a
 * table and a plot. drawCurve hands the study to runStudyFromWindow, which fills a local result;
 * what that result holds then decides which message is given and whether showCurve is reached.
 * showCurve writes the answer, rebuilds the table and gives the plot view a painting function with
 * its own copy of the plot data. It can therefore be called again on the same window, each call
 * replacing what the last one showed.
 */
#include "ui/curve_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "power/closed_form_power.h"
#include "power/curve_report.h"
#include "power/power_run.h"
#include "power/replicate_precision.h"
#include "ui/appearance.h"
#include "ui/background_run.h"
#include "ui/design_menu.h"
#include "ui/form_controls.h"
#include "ui/plot_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/stored_settings.h"
#include "ui/study_flow.h"
#include "ui/table_copy.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

// A value that is not finite shows as a dash, where QString::number would write "nan" or "inf"
// into the cell.
QString fixed(double v, char16_t decimal, int decimals) {
  if (!std::isfinite(v)) return QStringLiteral("-");
  return QString::number(v, 'f', decimals).replace(u'.', QChar(decimal));
}

}  // namespace

// Builds the window empty; showCurve fills it. The widgets are created without a parent and get
// one when the layout or the splitter takes them in, so the window deletes them.
CurveWindow::CurveWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmCurvaPotencia"));
  setWindowTitle(QStringLiteral("Curva de potencia"));
  setWindowIcon(programIcon());
  setFont(baseFont());
  auto* layout = new QVBoxLayout(this);
  answer_ = new QLabel;
  answer_->setObjectName(QStringLiteral("lblRespuestaCurva"));
  answer_->setWordWrap(true);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  answer_->setFont(baseFont(kBaseSize, true));
  layout->addWidget(answer_);
  auto* split = new QSplitter(Qt::Horizontal);
  table_ = new QTableWidget;
  table_->setObjectName(QStringLiteral("tblCurvaPotencia"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->setAlternatingRowColors(true);
  makeCopyable(table_);
  split->addWidget(table_);
  plotView_ = new PlotWindow;
  // Makes the plot an ordinary child widget, to sit in the splitter rather than be a window of its
  // own.
  plotView_->setWindowFlags(Qt::Widget);
  plotView_->setWindowTitle(QString());
  split->addWidget(plotView_);
  // Extra width goes to the plot, while the table keeps its own.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);
  layout->addWidget(split, 1);
  // Bounded in each direction separately: with 1024 by 768 available the limit is 1008 by 720, and
  // the window opens at 1008 by 680.
  QSize size(1100, 680);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  resize(size);
  rememberWindowSize(*this);
  closeWithKeys(*this);
}

// Everything shown is copied from result into labels, cells and the plot data, so the caller may
// drop result afterwards. An interrupted curve is shown the same way, with the number of finished
// sizes put before the answer.
void CurveWindow::showCurve(const SampleSizeResult& result, const QString& curvePath, char16_t decimal) {
  const PowerCurve& curve = result.curve;
  QString answer = QString::fromStdString(curveAnswerLine(curve, result.target, decimal));
  if (result.interrupted)
    answer = QStringLiteral("Curva interrumpida: %1 tamaños terminados. ").arg(curve.points.size()) + answer;
  answer_->setText(answer);

  // The table: a row per size and comparison, as the curve's file has them.
  const QStringList headers = {QStringLiteral("Tamaño"),  QStringLiteral("Grupo"),     QStringLiteral("Potencia"),
                               QStringLiteral("IC 95 %"), QStringLiteral("Analítica"), QStringLiteral("Global")};
  // Clearing also removes the header items, so the labels are set again on each call, and the
  // tooltip of the "Analítica" column can only follow them.
  table_->clear();
  table_->setColumnCount(int(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->horizontalHeaderItem(4)->setToolTip(QString::fromUtf8(kClosedFormAssumptions));
  // Counts first, because setItem needs a row that already exists. The condition must stay the
  // same as in the filling loop; three sizes with groups 2 and 3 give 6 rows.
  int rows = 0;
  for (const CurvePoint& p : curve.points)
    for (const ComparisonSummary& c : p.summary.comparisons) rows += c.group >= 2;
  table_->setRowCount(rows);
  int row = 0;
  for (const CurvePoint& p : curve.points) {
    for (const ComparisonSummary& c : p.summary.comparisons) {
      if (c.group < 2) continue;
      // Group 2 reads the first closed form. Groups below 2 have been skipped by now, so the index
      // cannot wrap; a list too short gives a dash.
      const size_t i = static_cast<size_t>(c.group - 2);
      const QStringList cells = {QString::number(p.size) + (p.searched ? QStringLiteral("*") : QString()),
                                 QString::number(c.group),
                                 fixed(c.power, decimal, 3),
                                 std::isfinite(c.power)
                                     ? fixed(c.powerLow, decimal, 3) + u'-' + fixed(c.powerHigh, decimal, 3)
                                     : QStringLiteral("-"),
                                 i < p.closedForm.size() ? fixed(p.closedForm[i], decimal, 3) : QStringLiteral("-"),
                                 fixed(p.global.power, decimal, 3)};
      for (int k = 0; k < int(cells.size()); ++k) {
        // The table owns the item once setItem has taken it, and deletes it at the next clear.
        auto* item = new QTableWidgetItem(cells[k]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every row of the answer's size is bold, one per comparison, unless the search ended
        // without reaching the target.
        if (p.size == curve.answer.size && curve.answer.kind != CurveAnswerKind::NotReached) {
          QFont bold = item->font();
          bold.setBold(true);
          item->setFont(bold);
        }
        table_->setItem(row, k, item);
      }
      ++row;
    }
  }
  // Must come after the cells are filled, as the width limits below are summed from these columns.
  table_->resizeColumnsToContents();
  int width = 2 * table_->frameWidth() + 4;
  for (int k = 0; k < table_->columnCount(); ++k) width += table_->columnWidth(k);
  if (table_->verticalScrollBar()) width += table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The table can't grow past its contents, and it may shrink to 420 and scroll. Contents of 560
  // give a range from 420 to 560; contents of 300 fix the table at 300.
  table_->setMinimumWidth(std::min(width, 420));
  table_->setMaximumWidth(width);
  table_->setToolTip(QStringLiteral("(*) tamaño añadido por la búsqueda"));

  plot_ = curvePlotOf(curve, result.target, result.level, decimal);
  setWindowTitle(QStringLiteral("Curva de potencia: %1").arg(QFileInfo(curvePath).fileName()));
  const QString title = result.interrupted ? QStringLiteral("Curva de potencia (interrumpida): %1").arg(curvePath)
                                           : QStringLiteral("Curva de potencia: %1").arg(curvePath);
  // The painting function outlives this call, so it captures a copy by value; naming plot_ in it
  // would capture the window's pointer instead and tie later repaints to the member.
  const CurvePlot plot = plot_;
  plotView_->setSaveName(curvePath);
  plotView_->showPainting([plot, title](QPainter& p, const QRectF& area) { paintCurvePlot(p, area, plot, title); },
                          title);
}

// Returns false when no study ran or when it failed without being interrupted; otherwise it
// returns the run's own success. A curve cut short is still shown in the window as far as it got.
bool drawCurve(FormControls& controls, QPointer<CurveWindow>& shown) {
  SampleSizeResult result;
  StudyRun study;
  study.fileField = QStringLiteral("txtCurva");
  study.heading = QStringLiteral("Curva de potencia");
  // The search may take fewer sizes than it might.
  study.totalAtMost = true;
  // The study writes into result by reference, so result must outlive the run; it is read only
  // after runStudyFromWindow has returned.
  study.run = [&result](WindowState& studied, RunEnvironment& env, uint64_t seed,
                        const std::function<std::string()>& design) {
    SampleSizeOptions options;
    options.designBeside = design;
    options.showMessage = false;  // shown in its own window below
    return runSampleSizeStudy(studied, env, seed, options, result);
  };
  const StudyRunOutcome outcome = runStudyFromWindow(controls, study);
  if (!outcome.ran) return false;
  // Without a drawn curve there is no window to open. The notice is given only when the run's own
  // interruption message was held back; in other cases it would be a second message for the same
  // end.
  if (!result.drawn) {
    if (outcome.run.interruptionHeld)
      machine().screen().showNotice(QStringLiteral("Cancelado: no se ha terminado ningún tamaño"));
    return outcome.run.succeeded;
  }
  // The curve ended with nothing fitted: the failure was said.
  if (!outcome.run.succeeded && !result.interrupted) return false;
  const qsizetype sizes = qsizetype(result.curve.points.size());
  // In the second text both paths go in through one arg call, so a "%4" inside the first path is
  // not taken for the place of the second.
  tellStudyEnd(controls, outcome, result.interrupted,
               QStringLiteral("Cancelado: %1 tamaños terminados; %2 conserva sus filas").arg(sizes).arg(outcome.path),
               QStringLiteral("Curva de potencia: %1 tamaños, %2 réplicas ajustadas; curva en %3; su diseño en %4")
                   .arg(sizes)
                   .arg(groupedCount(result.curve.replicatesFitted))
                   .arg(outcome.path, designBesideStudy(outcome.path)));
  // A power from too few replicates is told beside the file written.
  if (WindowStatus* status = windowStatus(controls.form()))
    if (const std::string warning = curvePrecisionWarning(result.curve, programSettings().regional().decimal);
        !warning.empty())
      status->appendNote(toQString(fromUtf8(warning)).replace(0, 5, QStringLiteral("Aviso")));
  // The callback refers to locals of this function; showCurve copies what it keeps, so nothing in
  // the window points back to them.
  showStudyResult<CurveWindow>(controls, shown, [&](CurveWindow& w) {
    w.showCurve(result, outcome.path, programSettings().regional().decimal);
  });
  return outcome.run.succeeded;
}

}  // namespace simensayo::ui
