#pragma once
// The picture of a run's first replicate, read back from the data file it
// wrote: each patient's trajectory over the visit times, broken where a visit
// is a dropout, each group's observed mean per visit and the mean the model
// expects. The file is read up to a bound, so that a run of millions of lines
// plots a sample of its first replicate and never waits for the rest.

#include <QList>
#include <QPointF>
#include <QString>

#include "common/window_state.h"
#include "numerics/regional_settings.h"

namespace simensayo::ui {

enum class DataFileKind { GeneralModel, ViralLoad };

struct PatientTrajectory {
  int group = 0;
  int patient = 0;
  QList<QList<QPointF>> pieces;  // consecutive visits with a value
};

struct GroupMeans {
  int group = 0;
  QList<QPointF> observed;  // per visit time, over the patients with a value
  QList<QPointF> expected;  // the model's mean; empty when it cannot be computed
};

struct TrialPlot {
  QList<PatientTrajectory> patients;
  QList<GroupMeans> groups;  // by group number
  qint64 linesRead = 0;      // data lines of the first replicate read
  bool sampled = false;      // the bound stopped the reading before the replicate ended
  QString problem;           // why nothing could be read; empty when all went well
  char16_t decimal = u',';   // the separator of the axes' numbers, the file's
  QString valueName;         // the file's name for the value column
};

inline constexpr qint64 kPlotLineBound = 20000;

// window: the texts the run was bound from (the visit times and the model's
// parameters); regional: the separators the run wrote the file with.
TrialPlot readTrialPlot(const QString& path, DataFileKind kind, const WindowState& window,
                        const RegionalSettings& regional, qint64 lineBound = kPlotLineBound);

}  // namespace simensayo::ui
