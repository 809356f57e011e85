#include "ui/trial_plot.h"

#include <QFile>
#include <cmath>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "common/data_format.h"
#include "general_model/formats.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "marginal_model/inputs.h"
#include "stream/data_file_reader.h"
#include "viral_load/formats.h"
#include "viral_load/inputs.h"
#include "viral_load/viral_load_binding.h"

namespace simensayo::ui {

TrialPlot readTrialPlot(const QString& path, DataFileKind kind, const WindowState& window, const RegionalSettings& rs,
                        qint64 lineBound, int patientsPerGroup) {
  std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
  if (!file) {
    std::istringstream none;
    TrialPlot plot = readTrialPlot(none, path, kind, window, rs, lineBound, patientsPerGroup);
    plot.problem = QStringLiteral("No se puede leer %1").arg(path);
    return plot;
  }
  return readTrialPlot(file, path, kind, window, rs, lineBound, patientsPerGroup);
}

TrialPlot readTrialPlot(std::istream& file, const QString& path, DataFileKind kind, const WindowState& window,
                        const RegionalSettings& rs, qint64 lineBound, int patientsPerGroup) {
  TrialPlot plot;
  plot.decimal = rs.decimal;
  // The trial by visits writes the general model's layouts: its lines are
  // read as the general model's, its times and means are its own.
  const bool general = kind != DataFileKind::ViralLoad;
  plot.valueName = general ? QStringLiteral("VALOR_VARIABLE") : QStringLiteral("LOG_CV");
  // The design the run was bound from: its visit times, its format and the
  // model's means.
  std::optional<GeneralModelInputs> design;
  std::optional<MarginalInputs> marginal;
  std::optional<ViralLoadInputs> viral;
  DataFormat format;
  if (kind == DataFileKind::GeneralModel) {
    design = readGeneralModelInputs(bindGeneralModel(window), rs);
    format = design->format;
  } else if (kind == DataFileKind::MarginalModel) {
    marginal = readMarginalInputs(window, rs);
    format = marginal->format;
  } else {
    viral = readViralLoadInputs(bindViralLoad(window), rs);
    format = viral->format;
  }
  // The time of a visit (1 the first) by the design; none where it cannot be read.
  auto visitTime = [&](int visit) -> std::optional<double> {
    if (visit < 1 || visit > kVisitRows) return std::nullopt;
    const Reading<double>& t =
        design ? design->times[static_cast<size_t>(visit - 1)] : marginal->times[static_cast<size_t>(visit - 1)];
    if (!t.ok()) return std::nullopt;
    return t.get();
  };
  // The model's mean of a group at a visit (1 the first) and time.
  auto expectedMean = [&](int group, int visit, double time) -> double {
    if (design) return design->expectedMean(group, visit);
    if (viral) return viral->expectedMean(group, time);
    const std::vector<double>& means = marginal->means.at(static_cast<size_t>(group - 1)).get();
    return means.at(static_cast<size_t>(visit - 1));
  };
  // Only the text file writes the regional separator.
  if (format != DataFormat::Text) plot.decimal = u'.';
  const LineReading reading = general ? generalModelReading(format) : viralLoadReading(format);

  struct Patient {
    qsizetype drawn = -1;  // index in plot.patients; -1 when counted but not drawn
    bool broken = false;   // the last visit was a dropout
  };
  std::map<std::pair<int, int>, Patient> patients;
  std::pair<int, int> currentKey{-1, -1};
  Patient* current = nullptr;  // the patient of the last line: a patient's visits follow each other
  std::map<int, int> drawnInGroup;
  struct Cell {
    double sum = 0;
    int count = 0;
    int visit = 0;
  };
  std::map<std::pair<int, double>, Cell> sums;  // (group, time)

  // One data line of the first replicate; false ends the reading.
  auto take = [&](const DataLine& l, long) {
    if (l.replicate != 1) return false;  // the first replicate only
    if (plot.linesRead == lineBound) {
      plot.sampled = true;
      return false;
    }
    ++plot.linesRead;
    double time = l.time;
    if (general) {
      const std::optional<double> t = visitTime(l.visit);
      if (!t) return true;
      time = *t;
    }
    const std::pair<int, int> key{l.group, l.patient};
    if (!current || key != currentKey) {
      auto [slot, isNew] = patients.try_emplace(key);
      if (isNew) {
        ++plot.patientsRead;
        if (drawnInGroup[key.first] < patientsPerGroup) {
          ++drawnInGroup[key.first];
          slot->second.drawn = plot.patients.size();
          plot.patients.append(PatientTrajectory{key.first, key.second, {}, std::nullopt});
        } else {
          plot.sampled = true;
        }
      }
      current = &slot->second;
      currentKey = key;
    }
    if (current->drawn >= 0 && !l.dropped) {
      PatientTrajectory& p = plot.patients[current->drawn];
      if (p.pieces.isEmpty() || current->broken) p.pieces.append(QList<QPointF>());
      p.pieces.last().append(QPointF(time, l.value));
    }
    current->broken = l.dropped;
    if (!l.dropped) {
      Cell& cell = sums[{key.first, time}];
      cell.sum += l.value;
      cell.count += 1;
      cell.visit = l.visit;
    }
    return true;
  };
  try {
    forEachDataLine(file, reading, take);
  } catch (const DataFileError& e) {
    // A line that is not the format's ends the reading; what came before stays.
    if (plot.linesRead == 0) plot.problem = QString::fromUtf8(e.what());
  }
  // A patient whose last visits have no value left after its last value.
  for (const auto& [key, p] : patients) {
    if (p.drawn < 0 || !p.broken) continue;
    PatientTrajectory& t = plot.patients[p.drawn];
    if (!t.pieces.isEmpty()) t.left = t.pieces.last().last();
  }
  if (plot.linesRead == 0 && plot.problem.isEmpty())
    plot.problem = QStringLiteral("%1 no tiene líneas de la réplica 1").arg(path);

  for (const auto& [at, cell] : sums) {
    const auto [group, time] = at;
    if (plot.groups.isEmpty() || plot.groups.last().group != group) plot.groups.append(GroupMeans{group, {}, {}});
    GroupMeans& g = plot.groups.last();
    g.observed.append(QPointF(time, cell.sum / cell.count));
    try {
      const double e = expectedMean(group, cell.visit, time);
      if (std::isfinite(e)) g.expected.append(QPointF(time, e));
    } catch (const std::exception&) {
      // A field the model's mean needs cannot be read: no expected line.
    }
  }
  return plot;
}

}  // namespace simensayo::ui
