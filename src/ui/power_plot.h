#pragma once
// The picture of a power study: each comparison's power with its 95 %
// interval against the significance level, and for each slope difference a
// histogram of the replicates' estimates with the model's true difference
// marked, one row per difference for one or two, two columns for more; under
// them, how many fits ended on a boundary or failed. Numbers carry the
// decimal separator the study's run wrote with.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "analysis/power_results.h"
#include "analysis/power_summary.h"

class QPainter;

namespace simensayo::ui {

struct PowerBar {
  int grupo = 0;  // 0: the F test of equal slopes
  QString label;  // "grupo 2 - 1", "F pendientes", ..., as the summary table heads them
  double power = 0, low = 0, high = 0;
  long tested = 0;
};

struct EstimateHistogram {
  int grupo = 0;
  QString label;
  QString measure;              // what the analysis compares: "Diferencia de pendientes", ...
  double start = 0, width = 1;  // bin i covers [start + i width, start + (i + 1) width)
  QList<long> counts;
  long estimates = 0;    // the finite estimates counted
  double trueValue = 0;  // NaN when the model's difference is not known
  double meanEstimate = 0;
};

// The fits of one comparison: the replicates, those on a boundary (in the
// power) and those that did not converge (left out of it).
struct ComparisonFits {
  QString label;
  long replicates = 0, boundary = 0, notConverged = 0;
};

struct PowerPlot {
  double level = 0.05;
  long replicates = 0;
  char16_t decimal = u',';
  QList<PowerBar> bars;                 // in the summary's order
  QList<EstimateHistogram> histograms;  // grupo 2, 3, ...
  QList<ComparisonFits> fits;           // in the summary's order
  // The analysis, its df rule and the patients per group (studyDesignNote),
  // the last notes, a line each; empty: none.
  QString design;
};

// At most this many bins; fewer for few estimates (Sturges' rule).
inline constexpr int kMaxHistogramBins = 40;

// estimates: each comparison's estimates of the fits that converged.
PowerPlot powerPlotOf(const PowerSummary& summary, const std::map<int, std::vector<double>>& estimates,
                      char16_t decimal = u',');

// The height below which the histograms would crowd (past four differences
// the picture scrolls).
int powerPlotMinimumHeight(const PowerPlot& plot);

// The lines under the plot: the replicates and the level, then the fits on
// a boundary and those that failed.
QStringList powerPlotNotes(const PowerPlot& plot);

// Where each part of the picture goes in the area (tests check that none
// overlaps another or leaves the area).
struct PowerPlotLayout {
  QRectF title, bars;
  QList<QRectF> histograms;
  QRectF notes;
};
PowerPlotLayout powerPlotLayout(const QRectF& area, const PowerPlot& plot);

void paintPowerPlot(QPainter& painter, const QRectF& area, const PowerPlot& plot, const QString& title);

}  // namespace simensayo::ui
