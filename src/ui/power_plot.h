#pragma once
// The picture of a power study: each comparison's power with its 95 %
// interval against the significance level, and for each slope difference a
// histogram of the replicates' estimates with the model's true difference
// marked.

#include <span>

#include <QList>
#include <QString>

#include "analysis/power_results.h"
#include "analysis/power_summary.h"

class QPainter;
class QRectF;

namespace simensayo::ui {

struct PowerBar {
  int grupo = 0;  // 0: the F test of equal slopes
  QString label;  // "grupo 2 - 1", "F pendientes", as the summary table heads them
  double power = 0, low = 0, high = 0;
  long tested = 0;
};

struct EstimateHistogram {
  int grupo = 0;
  QString label;
  double start = 0, width = 1;  // bin i covers [start + i width, start + (i + 1) width)
  QList<long> counts;
  long estimates = 0;          // the finite estimates counted
  double trueValue = 0;        // NaN when the model's difference is not known
  double meanEstimate = 0;
};

struct PowerPlot {
  double level = 0.05;
  long replicates = 0;
  QList<PowerBar> bars;               // in the summary's order
  QList<EstimateHistogram> histograms;  // grupo 2, 3, ...
};

// At most this many bins; fewer for few estimates (Sturges' rule).
inline constexpr int kMaxHistogramBins = 40;

PowerPlot powerPlotOf(const PowerSummary& summary, std::span<const PowerResultRow> rows);

void paintPowerPlot(QPainter& painter, const QRectF& area, const PowerPlot& plot, const QString& title);

}  // namespace simensayo::ui
