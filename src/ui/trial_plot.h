#pragma once
// The picture of a run's first replicate, read back from the data file it
// wrote (through the file's format object): each patient's trajectory over the visit times, broken where a visit
// is a dropout, each group's observed mean per visit and the mean the model
// expects. Only the first replicate is read (at most 5 groups x 32,767
// patients x 10 visits), so a run of millions of lines never makes the plot
// wait for the rest; the means take every patient of the replicate, the
// trajectories (and where each patient left) the first patients of each
// group only.

#include <QList>
#include <QPointF>
#include <QString>
#include <istream>
#include <optional>

#include "common/regional_settings.h"
#include "common/window_state.h"

namespace simensayo::ui {

// The data files the windows' runs write; the trial by visits writes the
// general model's layouts.
enum class DataFileKind { GeneralModel, ViralLoad, MarginalModel };

struct PatientTrajectory {
  int group = 0;
  int patient = 0;
  QList<QList<QPointF>> pieces;  // consecutive visits with a value
  // Where the patient left: its last value, when its last visits have none.
  std::optional<QPointF> left;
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
  qint64 patientsRead = 0;   // patients of those lines, drawn or not
  bool sampled = false;      // some patients are not drawn, or the line bound stopped the reading
  QString problem;           // why nothing could be read; empty when all went well
  char16_t decimal = u',';   // the separator of the axes' numbers, the file's
  QString valueName;         // the file's name for the value column
};

// More than the largest replicate has lines.
inline constexpr qint64 kPlotLineBound = 2'000'000;
inline constexpr int kPlotPatientsPerGroup = 200;

// window: the texts the run was bound from (the visit times and the model's
// parameters); regional: the separators the run wrote the file with.
TrialPlot readTrialPlot(const QString& path, DataFileKind kind, const WindowState& window,
                        const RegionalSettings& regional, qint64 lineBound = kPlotLineBound,
                        int patientsPerGroup = kPlotPatientsPerGroup);
// The same from a stream of the file's bytes; name: the file's, for messages.
TrialPlot readTrialPlot(std::istream& in, const QString& name, DataFileKind kind, const WindowState& window,
                        const RegionalSettings& regional, qint64 lineBound = kPlotLineBound,
                        int patientsPerGroup = kPlotPatientsPerGroup);

}  // namespace simensayo::ui
