/*
 * Shows a power study as text over its plot, and runs the study that fills them from a form's
 * fields. estimatePower settles the overwriting question first, then runs the study and stops
 * early when nothing ran or nothing was summarized. Otherwise it reports the end, offers the data
 * file for plotting, adds its notes to the status bar and last hands the result to showStudy. Text
 * and plot come from that same result, with one decimal separator.
 */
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
#include "ui/study_flow.h"
#include "ui/table_copy.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"

namespace simensayo::ui {
// The splitter becomes the parent of both panes and the layout gives the splitter to this window,
// so Qt deletes them all with it.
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
  // The plot view serves here as a pane, so it takes plain widget flags and no title of its own;
  // the study's title reaches it through showPainting.
  plotView_->setWindowFlags(Qt::Widget);
  plotView_->setWindowTitle(QString());
  split->addWidget(plotView_);

  // Extra height goes to the plot (factor 1) while the summary keeps its size (factor 0), and
  // neither can be dragged shut.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);
  layout->addWidget(split);
  // As wide as a wide screen lets the histograms be, up to a size that
  // keeps them readable.
  QSize size(1280, 740);
  // boundedTo takes the smaller value in each direction: an available area of 1024 x 768 gives
  // 1008 x 720. Without a screen the size stays as it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  resize(size);
  rememberWindowSize(*this);
  closeWithKeys(*this);
}

// Each call replaces the text, plot_ and the window's title. The separator is narrowed to char for
// the text, so it must be a one-byte character such as a comma or a point.
void PowerWindow::showStudy(const PowerStudyResult& result, const QString& resultsPath, char16_t decimal) {
  // The summary and the values left out as the batch command prints them,
  // with the window's separator.
  summary_->setPlainText(QString::fromStdString(powerStudyText(result, char(decimal))));
  // The whole table in view, however many comparisons it has columns for.
  // up to half the screen's height, past which the summary scrolls.
  const int lines = int(summary_->document()->blockCount()) + 1;
  // NoWrap makes each block one line. With 12 blocks, a spacing of 15 and a frame of 1, lines is
  // 13 and high is 13 * 15 + 2 + 8 = 205 pixels.
  int high = summary_->fontMetrics().lineSpacing() * lines + 2 * summary_->frameWidth() + 8;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    high = std::min(high, screen->availableGeometry().height() / 2);
  // A minimum and not a fixed height: the splitter can still give the summary more, but not less.
  summary_->setMinimumHeight(high);
  plot_ = powerPlotOf(result.summary, result.outcome.estimates, decimal);
  // powerPlotOf doesn't receive the design note, so it is set here, before plot_ is measured and
  // copied.
  plot_.design = QString::fromStdString(studyDesignNote(result));
  setWindowTitle(QStringLiteral("Potencia del diseño: %1").arg(QFileInfo(resultsPath).fileName()));
  plotView_->setMinimumCanvasHeight(powerPlotMinimumHeight(plot_));
  // The path is put in last, so a %1 within it isn't taken for a place to fill.
  const QString title = result.interrupted ? QStringLiteral("Potencia (interrumpido: %1 de %2 réplicas): %3")
                                                 .arg(result.outcome.replicatesFitted)
                                                 .arg(result.outcome.replicatesExpected)
                                                 .arg(resultsPath)
                                           : QStringLiteral("Potencia: %1").arg(resultsPath);
  // The painting captures its own copy, not plot_ through this, so a picture already handed over
  // doesn't change when a later study replaces plot_.
  const PowerPlot plot = plot_;
  plotView_->setSaveName(resultsPath);
  plotView_->showPainting([plot, title](QPainter& p, const QRectF& area) { paintPowerPlot(p, area, plot, title); },
                          title);
}

QString PowerWindow::summaryText() const { return summary_->toPlainText(); }

bool estimatePower(FormControls& controls, QPointer<PowerWindow>& shown) {
  const auto* dataBox = qobject_cast<QLineEdit*>(controls.find(QStringLiteral("txtBaseDatos")));
  // An empty box gives an empty path, which mayOverwrite lets through and noteWrittenBy ignores.
  const QString dataPath = dataBox && !dataBox->text().isEmpty()
                               ? QDir::cleanPath(QDir::current().absoluteFilePath(dataBox->text()))
                               : QString();
  if (!mayOverwrite(controls, dataPath)) return false;
  PowerStudyResult result;
  StudyRun study;
  study.fileField = QStringLiteral("txtResultados");
  study.heading = QStringLiteral("Potencia");
  // The run fills result through a reference to this function's local, so runStudyFromWindow must
  // not return before the run has ended.
  study.run = [&result](WindowState& studied, RunEnvironment& env, uint64_t /*seed: env's sources draw from it*/,
                        const std::function<std::string()>& design) {
    PowerStudyOptions options;
    options.showSummary = false;   // shown in its own window below
    options.keepEstimates = true;  // for its histograms
    options.designBeside = design;
    // The study runs the window's own general-model run.
    return runPowerStudy(studied, env, options, result);
  };
  const StudyRunOutcome outcome = runStudyFromWindow(controls, study);
  if (!outcome.ran) return false;
  // Depends on started, not on success: a study cancelled halfway may have written the file too,
  // and other windows must then ask before replacing it.
  if (result.outcome.started) noteWrittenBy(controls, dataPath);
  if (!result.summarized) {
    if (outcome.run.interruptionHeld)
      machine().screen().showNotice(QStringLiteral("Cancelado: no se ha ajustado ninguna réplica"));
    return outcome.run.succeeded;
  }
  const long fitted = result.outcome.replicatesFitted, expected = result.outcome.replicatesExpected;
  tellStudyEnd(
      controls, outcome, result.interrupted,
      QStringLiteral("Cancelado: %1 de %2 réplicas ajustadas; %3 conserva sus filas%4")
          .arg(groupedCount(fitted), groupedCount(expected))
          .arg(outcome.path)
          .arg(dataPath.isEmpty() || !QFileInfo::exists(dataPath)
                   ? QString()
                   : QStringLiteral(", y %1 las líneas escritas").arg(dataPath)),
      // Every file the study wrote, with its whole path (the design beside
      // the data file follows, once written).
      QStringLiteral("Potencia: %1 réplicas ajustadas; resultados en %2; su diseño en %3%4")
          .arg(groupedCount(fitted), outcome.path, designBesideStudy(outcome.path),
               dataPath.isEmpty() || !QFileInfo::exists(dataPath) ? QString()
                                                                  : QStringLiteral("; datos en %1").arg(dataPath)));
  WindowStatus* status = windowStatus(controls.form());
  // The data file the study wrote can be plotted as a run's.
  const auto* data = qobject_cast<QLineEdit*>(controls.find(QStringLiteral("txtBaseDatos")));
  // After a study that didn't succeed, the file is still plottable once a later replicate has
  // begun. The plot gets the state that was studied, not the fields as they stand now.
  if (status && data && !data->text().isEmpty() && (outcome.run.succeeded || firstReplicateWhole(data->text())))
    status->setPlottable(QDir::cleanPath(QDir::current().absoluteFilePath(data->text())),
                         controls.table().name == std::u16string_view(u"FormVisitas") ? DataFileKind::MarginalModel
                                                                                      : DataFileKind::GeneralModel,
                         outcome.studied, programSettings().regional());
  // A power from too few replicates is told beside the file written.
  if (const std::string warning = studyPrecisionWarning(result.summary, programSettings().regional().decimal);
      status && !warning.empty())
    status->appendNote(toQString(fromUtf8(warning)).replace(0, 5, QStringLiteral("Aviso")));
  if (outcome.run.succeeded) {
    const QString design =
        writeDesignBesideDataFile(controls, outcome.studied, outcome.seed, programSettings().regional());
    if (status && !design.isEmpty())
      status->appendNote(QStringLiteral("Diseño del fichero de datos en %1").arg(design));
  }
  // An interrupted study with a summary is shown too; only the returned value tells it from a
  // whole one.
  showStudyResult<PowerWindow>(controls, shown, [&](PowerWindow& w) {
    w.showStudy(result, outcome.path, programSettings().regional().decimal);
  });
  return outcome.run.succeeded;
}

}  // namespace simensayo::ui
