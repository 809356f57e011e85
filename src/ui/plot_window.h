#pragma once
// The window that shows a TrialPlot, drawn with the toolkit's painter, and
// saves it as PNG or SVG.

#include <functional>

#include <QString>
#include <QWidget>

#include "ui/trial_plot.h"

class QLabel;
class QPainter;

namespace simensayo::ui {

// Draws the plot into the rectangle: axes, trajectories, means and legend.
void paintTrialPlot(QPainter& painter, const QRectF& area, const TrialPlot& plot, const QString& title);

// Both return false when the file cannot be written.
bool savePlotPng(const TrialPlot& plot, const QString& title, const QString& path);
bool savePlotSvg(const TrialPlot& plot, const QString& title, const QString& path);

class PlotWindow final : public QWidget {
 public:
  explicit PlotWindow(QWidget* parent = nullptr);

  void showPlot(TrialPlot plot, const QString& title);
  const TrialPlot& plot() const { return plot_; }

  // What the save buttons ask for; the file dialog unless a test answers.
  using SavePathChooser = std::function<QString(QWidget* parent, const QString& filter)>;
  static void setSavePathChooser(SavePathChooser chooser);

 private:
  void save(bool svg);

  class Canvas;
  Canvas* canvas_;
  QLabel* saved_;
  TrialPlot plot_;
  QString title_;
};

}  // namespace simensayo::ui
