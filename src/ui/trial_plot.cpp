#include "ui/trial_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include <QFile>

#include "numerics/tolerant_reading.h"
#include "numerics/regional_reading.h"

namespace simensayo::ui {
namespace {

double tolerant(const WindowState& w, TextView control) { return mValorNumeric(w.text(control)); }
double regional(const WindowState& w, TextView control, const RegionalSettings& rs) {
  return regionalReading(w.text(control), rs);
}

using ExpectedMean = std::function<double(int group, double time)>;

// The mean of a line of the general model, by the formula its check boxes
// choose: the patients' random effects have mean 0, so formula 1 keeps the
// error's mean and formula 2 the general mean alone.
std::optional<ExpectedMean> generalModelMean(const WindowState& w, const RegionalSettings& rs) {
  try {
    const bool mixed = w.state(u"chkModelMixte") == 1;
    const bool patients = w.state(u"chkVariacionPaciente") == 1;
    const double alfa = tolerant(w, u"Mu");
    const double errorMean = tolerant(w, u"txtMediaError");
    const double firstTime = tolerant(w, u"txtVisita(1)");
    if (firstTime == 0) return std::nullopt;
    const double h = tolerant(w, u"txtEfectoMedioVisita(1)") / firstTime;
    std::map<int, double> slope, shift;
    for (int g = 1; g <= 5; ++g) {
      const Text effect = elementName(u"txtEffectSize", g - 1);
      slope[g] = mValorNumeric(w.text(effect)) / firstTime;
      if (!mixed) shift[g] = regionalReading(w.text(effect), rs);
    }
    if (!mixed)
      return ExpectedMean([=](int g, double) mutable { return alfa + shift[g] + errorMean; });
    if (patients)
      return ExpectedMean([=](int g, double t) mutable { return alfa + (h + slope[g]) * t + errorMean; });
    return ExpectedMean([=](int g, double t) mutable { return alfa + (h + slope[g]) * t; });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The viral-load model's mean: the fixed effects plus the random effects'
// means; the error's mean is read regionally for the first group and
// tolerantly for the second, as the run reads it.
std::optional<ExpectedMean> viralLoadMean(const WindowState& w, const RegionalSettings& rs) {
  try {
    const double intercept = tolerant(w, u"txtFijaIntercept") + regional(w, u"txtMedia(1)", rs);
    const double treatment = tolerant(w, u"txtFijaTratamiento");
    const double treatmentMean = regional(w, u"txtMedia(2)", rs);
    const double visit = tolerant(w, u"txtFijaVisita") + regional(w, u"txtMedia(3)", rs);
    const double error1 = regional(w, u"txtMedia(0)", rs);
    const double error2 = tolerant(w, u"txtMedia(0)");
    return ExpectedMean([=](int k, double t) {
      return intercept + ((k - 1) * treatment + treatmentMean) + visit * t + (k == 1 ? error1 : error2);
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A number of the file: the value with the file's decimal separator
// (",500", "-1,234568E+07"), read whole.
std::optional<double> number(std::string_view field, char decimal) {
  char plain[64];
  if (field.empty() || field.size() >= sizeof plain) return std::nullopt;
  for (size_t i = 0; i < field.size(); ++i) plain[i] = field[i] == decimal ? '.' : field[i];
  double v = 0;
  const auto [end, error] = std::from_chars(plain, plain + field.size(), v);
  if (error != std::errc() || end != plain + field.size()) return std::nullopt;
  return v;
}

std::optional<long> whole(std::string_view field) {
  long v = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return v;
}

}  // namespace

TrialPlot readTrialPlot(const QString& path, DataFileKind kind, const WindowState& window,
                        const RegionalSettings& rs, qint64 lineBound, int patientsPerGroup) {
  TrialPlot plot;
  plot.decimal = rs.decimal;
  plot.valueName = kind == DataFileKind::GeneralModel ? QStringLiteral("VALOR_VARIABLE")
                                                      : QStringLiteral("LOG_CV");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    plot.problem = QStringLiteral("No se puede leer %1").arg(path);
    return plot;
  }
  const bool general = kind == DataFileKind::GeneralModel;
  std::map<int, double> visitTimes;  // visit number -> time, general model
  if (general) {
    for (int v = 1; v <= 10; ++v) {
      try {
        visitTimes[v] = mValorNumeric(window.text(elementName(u"txtVisita", v - 1)));
      } catch (const std::exception&) {
      }
    }
  }
  // A CSV file: one header row, commas, a decimal point, a dropout as an
  // empty field.
  const bool csv = window.has(u"optFormato(2)") && window.state(u"optFormato(2)") == 1;
  if (csv) plot.decimal = u'.';
  const char decimal = csv ? '.' : static_cast<char>(rs.decimal);
  for (int header = general && !csv ? 2 : 1; header > 0; --header) file.readLine();

  struct Patient {
    qsizetype drawn = -1;  // index in plot.patients; -1 when counted but not drawn
    bool broken = false;   // the last visit was a dropout
  };
  std::map<std::pair<int, int>, Patient> patients;
  std::pair<int, int> currentKey{-1, -1};
  Patient* current = nullptr;  // the patient of the last line: a patient's visits follow each other
  std::map<int, int> drawnInGroup;
  std::map<std::pair<int, double>, std::pair<double, int>> sums;  // (group, time) -> (sum, count)

  // One data line; false ends the reading (another replicate, or not a data line).
  auto take = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return true;
    std::string_view f[5];
    if (csv) {
      // The row's fields in the text line's order.
      std::string_view c[7];
      const int want = general ? 7 : 5;
      int n = 0;
      for (size_t start = 0; start <= line.size();) {
        const size_t comma = std::min(line.find(',', start), line.size());
        if (n == want) return false;
        c[n++] = line.substr(start, comma - start);
        start = comma + 1;
      }
      if (n != want) return false;
      if (general) {
        f[0] = c[0], f[1] = c[2], f[2] = c[3], f[3] = c[4];
        f[4] = c[6].empty() ? std::string_view(".") : c[6];
      } else {
        for (int i = 0; i < 5; ++i) f[i] = c[i];
      }
    } else {
      int n = 0;
      for (size_t start = 0; start <= line.size();) {
        const size_t blank = std::min(line.find(' ', start), line.size());
        if (n == 5) return false;
        f[n++] = line.substr(start, blank - start);
        start = blank + 1;
      }
      if (n != 5) return false;
    }
    const std::optional<long> replicate = whole(f[0]);
    if (!replicate || *replicate != 1) return false;  // the first replicate only
    if (plot.linesRead == lineBound) {
      plot.sampled = true;
      return false;
    }
    ++plot.linesRead;
    const std::optional<long> patient = whole(f[1]), group = whole(f[2]);
    if (!patient || !group) return true;
    double time = 0;
    if (general) {
      const std::optional<long> visit = whole(f[3]);
      auto it = visit ? visitTimes.find(static_cast<int>(*visit)) : visitTimes.end();
      if (it == visitTimes.end()) return true;
      time = it->second;
    } else if (auto t = number(f[3], decimal)) {
      time = *t;
    } else {
      return true;
    }
    const std::pair<int, int> key{static_cast<int>(*group), static_cast<int>(*patient)};
    if (!current || key != currentKey) {
      auto [slot, isNew] = patients.try_emplace(key);
      if (isNew) {
        ++plot.patientsRead;
        if (drawnInGroup[key.first] < patientsPerGroup) {
          ++drawnInGroup[key.first];
          slot->second.drawn = plot.patients.size();
          plot.patients.append(PatientTrajectory{key.first, key.second, {}});
        } else {
          plot.sampled = true;
        }
      }
      current = &slot->second;
      currentKey = key;
    }
    const std::optional<double> value = f[4] == "." ? std::nullopt : number(f[4], decimal);
    if (current->drawn >= 0) {
      PatientTrajectory& p = plot.patients[current->drawn];
      if (value) {
        if (p.pieces.isEmpty() || current->broken) p.pieces.append(QList<QPointF>());
        p.pieces.last().append(QPointF(time, *value));
      }
    }
    current->broken = !value;
    if (value) {
      auto& cell = sums[{key.first, time}];
      cell.first += *value;
      cell.second += 1;
    }
    return true;
  };

  // Whole lines out of large reads; a line may straddle two reads.
  QByteArray pending;
  bool reading = true;
  while (reading) {
    QByteArray chunk = file.read(1 << 20);
    const bool last = chunk.isEmpty();
    if (!pending.isEmpty()) chunk.prepend(pending);
    pending.clear();
    std::string_view rest(chunk.constData(), static_cast<size_t>(chunk.size()));
    while (reading) {
      const size_t end = rest.find('\n');
      if (end == std::string_view::npos) {
        if (last) {
          if (!rest.empty()) take(rest);
          reading = false;
        } else {
          pending = QByteArray(rest.data(), static_cast<qsizetype>(rest.size()));
        }
        break;
      }
      reading = take(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    if (last) reading = false;
  }
  if (plot.linesRead == 0 && plot.problem.isEmpty())
    plot.problem = QStringLiteral("%1 no tiene líneas de la réplica 1").arg(path);

  const std::optional<ExpectedMean> expected =
      general ? generalModelMean(window, rs) : viralLoadMean(window, rs);
  for (const auto& [at, cell] : sums) {
    const auto [group, time] = at;
    if (plot.groups.isEmpty() || plot.groups.last().group != group) plot.groups.append(GroupMeans{group, {}, {}});
    GroupMeans& g = plot.groups.last();
    g.observed.append(QPointF(time, cell.first / cell.second));
    if (expected) {
      const double e = (*expected)(group, time);
      if (std::isfinite(e)) g.expected.append(QPointF(time, e));
    }
  }
  return plot;
}

}  // namespace simensayo::ui
