#pragma once
// The window that shows a TrialPlot, or any other picture drawn with the
// toolkit's painter, and saves it as PNG or SVG.

#include <QString>
#include <QWidget>
#include <functional>

#include "ui/trial_plot.h"

class QLabel;
class QPainter;

namespace simensayo::ui {

// Round steps between an axis' ticks (1, 2 or 5 times a power of ten), for
// about `count` ticks over the span.
double tickStep(double span, int count);

// Draws the plot into the rectangle: axes, trajectories, means and legend.
void paintTrialPlot(QPainter& painter, const QRectF& area, const TrialPlot& plot, const QString& title);

// A picture drawn into the rectangle it is given.
using Painting = std::function<void(QPainter& painter, const QRectF& area)>;

// All four return false when the file cannot be written (1200 x 800).
bool savePaintingPng(const Painting& painting, const QString& path);
bool savePaintingSvg(const Painting& painting, const QString& title, const QString& path);
bool savePlotPng(const TrialPlot& plot, const QString& title, const QString& path);
bool savePlotSvg(const TrialPlot& plot, const QString& title, const QString& path);

class PlotWindow final : public QWidget {
 public:
  explicit PlotWindow(QWidget* parent = nullptr);

  void showPlot(TrialPlot plot, const QString& title);
  // Any other picture in place of a data plot; saved as it is shown.
  void showPainting(Painting painting, const QString& title);
  const TrialPlot& plot() const { return plot_; }
  // The name the save buttons propose: path's folder and name with the
  // picture's extension in place of its own ("…/Potencia.csv" -> "…/Potencia.png").
  void setSaveName(const QString& path);
  // Below this height the picture scrolls rather than crowd.
  void setMinimumCanvasHeight(int height);

  // What the save buttons ask for; the file dialog unless a test answers.
  using SavePathChooser = std::function<QString(QWidget* parent, const QString& filter)>;
  static void setSavePathChooser(SavePathChooser chooser);

 private:
  void save(bool svg);

  class Canvas;
  Canvas* canvas_;
  QLabel* saved_;
  TrialPlot plot_;
  Painting painting_;  // empty: plot_ is drawn
  QString title_;
  QString saveName_;  // without extension; empty: none proposed
  void paint(QPainter& p, const QRectF& area) const;
};

}  // namespace simensayo::ui
