#pragma once
// A power study from the general-model window, and the window that shows its
// result: the summary table as the batch command prints it, read-only, over
// the plot of each comparison's power and of the estimates, which saves as
// PNG and SVG like the data plot. Escape or Ctrl+W closes the window, which
// "Ver resultados" in the status bar brings back.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "power/power_study.h"
#include "ui/power_plot.h"

class QPlainTextEdit;

namespace simensayo::ui {

class FormControls;
class PlotWindow;

class PowerWindow final : public QWidget {
 public:
  explicit PowerWindow(QWidget* parent = nullptr);

  // resultsPath: the results file, with its full path; decimal: the
  // separator the study's run wrote its numbers with, which the plot takes.
  void showStudy(const PowerStudyResult& result, const QString& resultsPath, char16_t decimal = u',');

  QString summaryText() const;
  const PowerPlot& plot() const { return plot_; }
  PlotWindow* plotView() const { return plotView_; }

 private:
  QPlainTextEdit* summary_;
  PlotWindow* plotView_;
  PowerPlot plot_;
};

// "Estimar potencia": the study of the window's texts (txtNivel and
// txtResultados among them) on the window's run thread, the progress box
// counting the replicates fitted. After it, the status bar says what the
// results file holds and `shown` (made when null) shows the summary; a
// cancelled study says how many replicates it kept. True when the whole
// study ended.
bool estimatePower(FormControls& controls, QPointer<PowerWindow>& shown);

}  // namespace simensayo::ui
