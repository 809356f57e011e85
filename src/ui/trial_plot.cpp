#include "ui/trial_plot.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <optional>

#include <QFile>

#include "numerics/leading_number.h"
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

std::optional<double> number(const QByteArray& field, char decimal) {
  QByteArray plain = field;
  if (decimal != '.') plain.replace(decimal, '.');
  bool ok = false;
  const double v = plain.toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

TrialPlot readTrialPlot(const QString& path, DataFileKind kind, const WindowState& window,
                        const RegionalSettings& rs, qint64 lineBound) {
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
  const char decimal = static_cast<char>(rs.decimal);
  for (int header = general ? 2 : 1; header > 0; --header) file.readLine();

  std::map<std::pair<int, int>, qsizetype> patientIndex;
  std::map<int, std::map<double, std::pair<double, int>>> sums;  // group -> time -> (sum, count)
  std::map<std::pair<int, int>, bool> broken;                    // the last visit was a dropout
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty()) continue;
    const QList<QByteArray> f = line.split(' ');
    if (f.size() != 5) break;
    if (f[0].toInt() != 1) break;  // the first replicate only
    if (plot.linesRead == lineBound) {
      plot.sampled = true;
      break;
    }
    ++plot.linesRead;
    const int patient = f[1].toInt();
    const int group = f[2].toInt();
    double time = 0;
    if (general) {
      auto it = visitTimes.find(f[3].toInt());
      if (it == visitTimes.end()) continue;
      time = it->second;
    } else if (auto t = number(f[3], decimal)) {
      time = *t;
    } else {
      continue;
    }
    const std::pair<int, int> key{group, patient};
    auto [slot, isNew] = patientIndex.try_emplace(key, plot.patients.size());
    if (isNew) plot.patients.append(PatientTrajectory{group, patient, {}});
    PatientTrajectory& p = plot.patients[slot->second];
    const std::optional<double> value = f[4] == "." ? std::nullopt : number(f[4], decimal);
    if (!value) {
      broken[key] = true;
      continue;
    }
    if (p.pieces.isEmpty() || broken[key]) p.pieces.append(QList<QPointF>());
    broken[key] = false;
    p.pieces.last().append(QPointF(time, *value));
    auto& cell = sums[group][time];
    cell.first += *value;
    cell.second += 1;
  }
  if (plot.linesRead == 0 && plot.problem.isEmpty())
    plot.problem = QStringLiteral("%1 no tiene líneas de la réplica 1").arg(path);

  const std::optional<ExpectedMean> expected =
      general ? generalModelMean(window, rs) : viralLoadMean(window, rs);
  for (const auto& [group, byTime] : sums) {
    GroupMeans g;
    g.group = group;
    for (const auto& [time, cell] : byTime) {
      g.observed.append(QPointF(time, cell.first / cell.second));
      if (expected) {
        const double e = (*expected)(group, time);
        if (std::isfinite(e)) g.expected.append(QPointF(time, e));
      }
    }
    plot.groups.append(g);
  }
  return plot;
}

}  // namespace simensayo::ui
