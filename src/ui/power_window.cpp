#include "ui/power_window.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTextDocument>
#include <QVBoxLayout>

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
#include "ui/table_copy.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

QString absolute(const QString& path) {
  return path.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

}  // namespace

PowerWindow::PowerWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmPotencia"));
  setWindowTitle(QStringLiteral("Potencia del diseño"));
  setWindowIcon(programIcon());
  setFont(baseFont());
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(Qt::Vertical);
  summary_ = new QPlainTextEdit;
  summary_->setObjectName(QStringLiteral("txtResumenPotencia"));
  summary_->setReadOnly(true);
  summary_->setLineWrapMode(QPlainTextEdit::NoWrap);
  summary_->setFont(fixedPitchFont());
  makeCopyable(summary_);
  split->addWidget(summary_);
  plotView_ = new PlotWindow;
  plotView_->setWindowFlags(Qt::Widget);
  plotView_->setWindowTitle(QString());
  split->addWidget(plotView_);

  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);
  layout->addWidget(split);
  // As wide as a wide screen lets the histograms be, up to a size that
  // keeps them readable.
  QSize size(1280, 740);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  resize(size);
  rememberWindowSize(*this);
  closeWithKeys(*this);
}

void PowerWindow::showStudy(const PowerStudyResult& result, const QString& resultsPath, char16_t decimal) {
  // The summary and the values left out as the batch command prints them,
  // with the window's separator.
  summary_->setPlainText(QString::fromStdString(powerStudyText(result, char(decimal))));
  // The whole table in view, however many comparisons it has columns for.
  // up to half the screen's height, past which the summary scrolls.
  const int lines = int(summary_->document()->blockCount()) + 1;
  int high = summary_->fontMetrics().lineSpacing() * lines + 2 * summary_->frameWidth() + 8;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    high = std::min(high, screen->availableGeometry().height() / 2);
  summary_->setMinimumHeight(high);
  plot_ = powerPlotOf(result.summary, result.outcome.estimates, decimal);
  setWindowTitle(QStringLiteral("Potencia del diseño: %1").arg(QFileInfo(resultsPath).fileName()));
  plotView_->setMinimumCanvasHeight(powerPlotMinimumHeight(plot_));
  const QString title = result.interrupted ? QStringLiteral("Potencia (interrumpido: %1 de %2 réplicas): %3")
                                                 .arg(result.outcome.replicatesFitted)
                                                 .arg(result.outcome.replicatesExpected)
                                                 .arg(resultsPath)
                                           : QStringLiteral("Potencia: %1").arg(resultsPath);
  const PowerPlot plot = plot_;
  plotView_->setSaveName(resultsPath);
  plotView_->showPainting([plot, title](QPainter& p, const QRectF& area) { paintPowerPlot(p, area, plot, title); },
                          title);
}

QString PowerWindow::summaryText() const { return summary_->toPlainText(); }

bool estimatePower(FormControls& controls, QPointer<PowerWindow>& shown) {
  const auto* box = qobject_cast<QLineEdit*>(controls.find(QStringLiteral("txtResultados")));
  const QString results = absolute(box ? box->text() : QString());
  WindowStatus* status = windowStatus(controls.form());
  if (status) status->clearMessage();

  const std::optional<uint64_t> seed = seedForRun(controls);
  if (!seed) return false;
  RunCount count;
  count.heading = QStringLiteral("Potencia");
  count.unit = QStringLiteral("réplicas ajustadas");
  CountingProgress progress(count, ProgressUnit::Replicates);
  PowerStudyResult result;
  WindowState studied(controls.table());
  const BackgroundOutcome outcome = runCountingFromWindow(
      controls,
      [&](const WindowState& bound, RunEnvironment& env) {
        studied = bound;
        // The study's patients are independent; its design says so.
        forceIndependentPatients(studied);
        RunOptions options;
        options.seed = *seed;
        options.decimal = env.regional.decimal;
        PowerStudyOptions study;
        study.showSummary = false;   // shown in its own window below
        study.keepEstimates = true;  // for its histograms
        // The design goes beside the results file, taken and written with
        // it, as the batch order's does.
        study.designBeside = [&] { return designText(studied, options, kWindowDesignOrigin); };
        RunEnvironment studyEnv = env;
        studyEnv.progress = &progress;
        // The study runs the window's own general-model run.
        return runPowerStudy(studied, studyEnv, study, result);
      },
      count, *seed);
  QtScreen& screen = machine().screen();
  if (!result.summarized) {
    if (outcome.interruptionHeld) screen.showNotice(QStringLiteral("Cancelado: no se ha ajustado ninguna réplica"));
    return outcome.succeeded;
  }

  const long fitted = result.outcome.replicatesFitted, expected = result.outcome.replicatesExpected;
  if (result.interrupted) {
    const QString text = QStringLiteral("Cancelado: %1 de %2 réplicas ajustadas; %3 conserva sus filas")
                             .arg(groupedCount(fitted), groupedCount(expected))
                             .arg(results);
    if (status) status->showMessage(text);
    if (outcome.interruptionHeld) screen.showNotice(text);
  } else if (status) {
    status->showFileWritten(
        QStringLiteral("Potencia: %1 réplicas ajustadas; resultados en %2").arg(groupedCount(fitted)).arg(results),
        results);
  }
  // A power from too few replicates is told beside the file written.
  if (const std::string warning = studyPrecisionWarning(result.summary, programSettings().regional().decimal);
      status && !warning.empty())
    status->appendNote(toQString(fromUtf8(warning)).replace(0, 5, QStringLiteral("Aviso")));
  if (outcome.succeeded) {
    const QString design = writeDesignBesideDataFile(controls, studied, *seed, programSettings().regional());
    if (status && !design.isEmpty())
      status->appendNote(QStringLiteral("Diseño del fichero de datos en %1").arg(design));
  }
  const bool opening = !shown;
  if (opening) {
    // A child of the window, so that a modal window's result answers too.
    // Closed, it only hides: "Ver resultados" shows it again.
    shown = new PowerWindow(controls.form());
  }
  shown->showStudy(result, results, programSettings().regional().decimal);
  if (opening) centreOnParent(*shown);
  shown->show();
  shown->raise();
  shown->activateWindow();
  if (status) status->setResultWindow(shown);
  return outcome.succeeded;
}

}  // namespace simensayo::ui
