#pragma once
// The picture of a trial by visits' means: each group's typed mean at each
// visit's time, a line per group, and, after a run or a study of the design,
// the mean of the values its data file holds at each visit over all its
// replicates (dashed, in the group's colour): what the patients who stayed
// show, against what was typed. Numbers carry the decimal separator of the
// window's runs. A group whose means cannot be read yet is left out and said
// under the picture.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "common/regional_settings.h"
#include "common/window_state.h"

class QPainter;

namespace simensayo::ui {

struct ArmMeans {
  int group = 0;
  QList<QPointF> typed;      // (time, mean) at each visit
  QList<QPointF> simulated;  // the data file's mean at each visit; empty before a run
};

struct MeansPlot {
  QList<ArmMeans> arms;  // by group number
  char16_t decimal = u',';
  // Why a group or the visits are not drawn ("Medias del grupo 2 en cada
  // visita: …"), a line each.
  QStringList problems;
  // Where the simulated means come from ("Simuladas: 2 réplicas de
  // datos.txt"); empty without them.
  QString simulatedNote;
};

// The means typed in a window of the trial by visits, read as its run reads them.
MeansPlot meansPlotOf(const WindowState& window, const RegionalSettings& regional);

// Adds the means of the data file at path, written by a run bound from
// `bound` with `regional`'s separator, group by group and visit by visit
// over the values its replicates hold (at most lineBound lines). False, with
// nothing added, when the file cannot be read as the run's.
bool addSimulatedMeans(MeansPlot& plot, const QString& path, const WindowState& bound, const RegionalSettings& regional,
                       qint64 lineBound = 2'000'000);

// Where each part of the picture goes in the area (tests check that none
// overlaps another or leaves the area).
struct MeansPlotLayout {
  QRectF frame, legend, notes;
};
MeansPlotLayout meansPlotLayout(const QRectF& area, const MeansPlot& plot);

void paintMeansPlot(QPainter& painter, const QRectF& area, const MeansPlot& plot);

// The picture as a widget of a window, drawn again whenever its plot changes.
class MeansPlotView final : public QWidget {
 public:
  explicit MeansPlotView(QWidget* parent = nullptr);
  void setPlot(MeansPlot plot);
  const MeansPlot& plot() const { return plot_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MeansPlot plot_;
};

}  // namespace simensayo::ui
