#pragma once
// The picture of a power curve: the power of each comparison against the
// patients per group with its 95 % interval as a band, the closed form's
// power as a dashed line where it exists, the target power as a horizontal
// line and the size the search chose marked on the curve it followed.
// Numbers carry the decimal separator the run wrote with.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "power/power_curve.h"

class QPainter;

namespace simensayo::ui {

struct CurveLine {
  int grupo = 0;  // 0: the F test of every comparison (three groups or more)
  QString label;  // "grupo 2 - 1", "F global"
  QList<double> sizes, power, low, high;
  QList<double> closedForm;  // at the same sizes; NaN where none (all NaN: no dashed line)
};

struct CurvePlot {
  double target = 0.8;
  double level = 0.05;
  long replicates = 0;  // per size
  char16_t decimal = u',';
  bool equalGroups = true;
  QList<CurveLine> lines;
  int followed = 0;  // the line the search followed (an index into lines)
  int chosen = 0;    // the size chosen; 0 when there is none
  double chosenPower = 0;
  QString analysis;  // "Análisis: …" and "Grados de libertad: …", a line each (analysisNote)
  // A curve stopped before its answer: what its finished sizes tell
  // (curveAnswerLine); empty otherwise.
  QString stopped;
};

CurvePlot curvePlotOf(const PowerCurve& curve, double target, double level, char16_t decimal = u',');

// The notes under the plot: the replicates and the level, what the lines
// are, and the answer.
QStringList curvePlotNotes(const CurvePlot& plot);

// Where each part of the picture goes in the area (tests check that none
// overlaps another or leaves the area).
struct CurvePlotLayout {
  QRectF title, frame, legend, notes;
};
CurvePlotLayout curvePlotLayout(const QRectF& area, const CurvePlot& plot);

void paintCurvePlot(QPainter& painter, const QRectF& area, const CurvePlot& plot, const QString& title);

}  // namespace simensayo::ui
