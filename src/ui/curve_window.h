#pragma once
// The sample-size search from the general-model window ("Curva de
// potencia"), and the window that shows its result: the answer over the
// plot of the power curve (power/sample_size_study.h) with the curve's table
// beside it; the plot saves as PNG and SVG like the data plot. Escape or
// Ctrl+W closes the window, which "Ver resultados" in the status bar brings
// back.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "power/sample_size_study.h"
#include "ui/curve_plot.h"

class QLabel;
class QTableWidget;

namespace simensayo::ui {

class FormControls;
class PlotWindow;

class CurveWindow final : public QWidget {
 public:
  explicit CurveWindow(QWidget* parent = nullptr);

  // curvePath: the curve's file, with its full path; decimal: the separator
  // the run wrote its numbers with.
  void showCurve(const SampleSizeResult& result, const QString& curvePath, char16_t decimal = u',');

  QTableWidget* table() const { return table_; }
  const CurvePlot& plot() const { return plot_; }
  PlotWindow* plotView() const { return plotView_; }

 private:
  QLabel* answer_;
  QTableWidget* table_;
  PlotWindow* plotView_;
  CurvePlot plot_;
};

// "Curva de potencia": the curve of the window's texts on the window's run
// thread, the progress box counting the replicates fitted over all sizes.
// After it, the status bar says where the curve is and `shown` (made when
// null) shows it; a cancelled curve says how many sizes it kept. True when
// the whole curve and its search ended.
bool drawCurve(FormControls& controls, QPointer<CurveWindow>& shown);

}  // namespace simensayo::ui
