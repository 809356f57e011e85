#include "ui/power_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/appearance.h"
#include "ui/plot_window.h"

namespace simensayo::ui {
namespace {

const QColor kBar(0x1f, 0x77, 0xb4);
const QColor kTrue(0xd6, 0x27, 0x28);

// The windows' numbers: the decimal comma.
QString number(double v, int digits = 6) { return QString::number(v, 'g', digits).replace(u'.', u','); }

QString comparisonLabel(int grupo) {
  // As the summary table heads its columns.
  return grupo == 0 ? QStringLiteral("F pendientes") : QStringLiteral("grupo %1 - 1").arg(grupo);
}

void paintBars(QPainter& p, const QRectF& area, const PowerPlot& plot) {
  const QFontMetricsF fm(p.font());
  p.setPen(Qt::black);
  p.drawText(QRectF(area.left(), area.top(), area.width(), fm.height()), Qt::AlignHCenter,
             QStringLiteral("Potencia con su intervalo del 95 %"));
  const QRectF frame(area.left() + fm.horizontalAdvance(QStringLiteral("0,00")) + 12,
                     area.top() + fm.height() + 8, area.width() - fm.horizontalAdvance(QStringLiteral("0,00")) - 20,
                     area.height() - fm.height() * 3 - 16);
  auto y = [&](double v) { return frame.bottom() - std::clamp(v, 0.0, 1.0) * frame.height(); };
  p.drawRect(frame);
  for (int i = 0; i <= 5; ++i) {
    const double v = i / 5.0, at = y(v);
    p.drawLine(QPointF(frame.left() - 4, at), QPointF(frame.left(), at));
    p.drawText(QRectF(area.left(), at - fm.height() / 2, frame.left() - area.left() - 6, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, number(v, 2));
  }
  const qsizetype n = plot.bars.size();
  // The level, over the bars: what the power is with no effect.
  auto level = [&] {
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawLine(QPointF(frame.left(), y(plot.level)), QPointF(frame.right(), y(plot.level)));
    p.setPen(Qt::black);
    p.drawText(QRectF(frame.left() + 4, y(plot.level) - fm.height() - 1, frame.width() - 8, fm.height()),
               Qt::AlignLeft, QStringLiteral("nivel %1").arg(number(plot.level)));
  };
  if (n == 0) return level();
  const double slot = frame.width() / n, width = std::min(slot * 0.55, 80.0);
  for (qsizetype i = 0; i < n; ++i) {
    const PowerBar& b = plot.bars[i];
    const double cx = frame.left() + slot * (i + 0.5);
    p.fillRect(QRectF(cx - width / 2, y(b.power), width, frame.bottom() - y(b.power)), kBar.lighter(140));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(cx, y(b.low)), QPointF(cx, y(b.high)));
    p.drawLine(QPointF(cx - width / 4, y(b.low)), QPointF(cx + width / 4, y(b.low)));
    p.drawLine(QPointF(cx - width / 4, y(b.high)), QPointF(cx + width / 4, y(b.high)));
    p.setPen(Qt::black);
    p.drawText(QRectF(cx - slot / 2, y(b.high) - fm.height() - 2, slot, fm.height()), Qt::AlignHCenter,
               number(b.power, 3));
    // A label wider than its slot wraps rather than running into its neighbours'.
    // A label wider than its slot takes two lines ("grupo" over "2 - 1")
    // rather than running into its neighbours'.
    QString label = b.label;
    if (fm.horizontalAdvance(label) > slot) label.replace(label.indexOf(u' '), 1, u'\n');
    p.drawText(QRectF(cx - slot / 2, frame.bottom() + 4, slot, 2 * fm.height()), Qt::AlignHCenter,
               label);
  }
  level();
}

void paintHistogram(QPainter& p, const QRectF& area, const EstimateHistogram& h) {
  const QFontMetricsF fm(p.font());
  p.setPen(Qt::black);
  p.drawText(QRectF(area.left(), area.top(), area.width(), fm.height()), Qt::AlignHCenter,
             QStringLiteral("Estimaciones de la diferencia de pendientes, %1").arg(h.label));
  const double left = fm.horizontalAdvance(QStringLiteral("00000")) + 10;
  const QRectF frame(area.left() + left, area.top() + fm.height() + 6, area.width() - left - 10,
                     area.height() - fm.height() * 3 - 12);
  p.drawRect(frame);
  long most = 1;
  for (long c : h.counts) most = std::max(most, c);
  double x0 = h.start, x1 = h.start + h.width * std::max<qsizetype>(h.counts.size(), 1);
  if (std::isfinite(h.trueValue)) {
    x0 = std::min(x0, h.trueValue);
    x1 = std::max(x1, h.trueValue);
  }
  const double pad = (x1 - x0) * 0.03 + 1e-12;
  x0 -= pad;
  x1 += pad;
  auto x = [&](double v) { return frame.left() + (v - x0) / (x1 - x0) * frame.width(); };
  auto y = [&](double c) { return frame.bottom() - c / most * frame.height(); };
  p.setPen(QPen(kBar.darker(120), 1));
  for (qsizetype i = 0; i < h.counts.size(); ++i) {
    const double a = x(h.start + h.width * i), b = x(h.start + h.width * (i + 1));
    const QRectF bar(a, y(h.counts[i]), b - a, frame.bottom() - y(h.counts[i]));
    p.fillRect(bar, kBar.lighter(150));
    if (h.counts[i] > 0) p.drawRect(bar);
  }
  p.setPen(Qt::black);
  const double xs = tickStep(x1 - x0, 6);
  for (double v = std::ceil(x0 / xs) * xs; v <= x1 + xs * 1e-9; v += xs) {
    const double at = x(v);
    p.drawLine(QPointF(at, frame.bottom()), QPointF(at, frame.bottom() + 4));
    p.drawText(QRectF(at - 40, frame.bottom() + 5, 80, fm.height()), Qt::AlignHCenter,
               number(std::abs(v) < xs * 1e-9 ? 0 : v, 4));
  }
  p.drawText(QRectF(area.left(), frame.top(), left - 6, fm.height()), Qt::AlignRight, QString::number(most));
  p.drawText(QRectF(area.left(), frame.bottom() - fm.height(), left - 6, fm.height()), Qt::AlignRight,
             QStringLiteral("0"));
  QString legend = QStringLiteral("%1 estimaciones, media %2").arg(h.estimates).arg(number(h.meanEstimate, 4));
  if (std::isfinite(h.trueValue)) {
    p.setPen(QPen(kTrue, 2.5));
    p.drawLine(QPointF(x(h.trueValue), frame.top()), QPointF(x(h.trueValue), frame.bottom()));
    legend += QStringLiteral("; valor verdadero %1").arg(number(h.trueValue, 4));
  }
  p.setPen(Qt::darkGray);
  p.drawText(QRectF(frame.left(), frame.bottom() + fm.height() + 6, frame.width(), fm.height()),
             Qt::AlignLeft, legend);
}

}  // namespace

PowerPlot powerPlotOf(const PowerSummary& summary, std::span<const PowerResultRow> rows) {
  PowerPlot plot;
  plot.level = summary.level;
  plot.replicates = summary.replicates;
  for (const ComparisonSummary& c : summary.comparisons) {
    plot.bars.append(PowerBar{c.group, comparisonLabel(c.group), c.power, c.powerLow, c.powerHigh, c.tested});
    if (c.group < 2) continue;
    std::vector<double> estimates;
    for (const PowerResultRow& r : rows)
      if (r.group == c.group && r.status != FitStatus::NotConverged && std::isfinite(r.estimate))
        estimates.push_back(r.estimate);
    EstimateHistogram h;
    h.grupo = c.group;
    h.label = comparisonLabel(c.group);
    h.trueValue = c.trueDifference;
    h.estimates = long(estimates.size());
    if (!estimates.empty()) {
      double sum = 0;
      for (double e : estimates) sum += e;
      h.meanEstimate = sum / estimates.size();
      const auto [lo, hi] = std::minmax_element(estimates.begin(), estimates.end());
      const int bins = std::clamp(int(std::ceil(std::log2(double(estimates.size())))) + 1, 1, kMaxHistogramBins);
      const double span = *hi - *lo;
      h.start = *lo;
      h.width = span > 0 ? span / bins : 1;
      if (!(span > 0)) h.start -= 0.5;
      h.counts = QList<long>(span > 0 ? bins : 1, 0);
      for (double e : estimates) {
        const int i = std::clamp(int((e - h.start) / h.width), 0, int(h.counts.size()) - 1);
        ++h.counts[i];
      }
    } else {
      h.meanEstimate = std::numeric_limits<double>::quiet_NaN();
    }
    plot.histograms.append(h);
  }
  return plot;
}

void paintPowerPlot(QPainter& p, const QRectF& area, const PowerPlot& plot, const QString& title) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(area, Qt::white);
  QFont font = baseFont(9);
  const QFontMetricsF fm(font);
  QFont bold = font;
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(Qt::black);
  p.drawText(QRectF(area.left(), area.top() + 4, area.width(), fm.height() + 4), Qt::AlignHCenter, title);
  p.setFont(font);
  const QRectF body(area.left() + 8, area.top() + fm.height() + 14, area.width() - 16,
                    area.height() - fm.height() * 2 - 24);
  if (plot.bars.isEmpty()) {
    p.drawText(body, Qt::AlignCenter, QStringLiteral("Ninguna réplica ajustada"));
    p.restore();
    return;
  }
  const double split = body.width() * 0.4;
  paintBars(p, QRectF(body.left(), body.top(), split - 12, body.height()), plot);
  const qsizetype n = plot.histograms.size();
  for (qsizetype i = 0; i < n; ++i) {
    const double h = body.height() / n;
    paintHistogram(p, QRectF(body.left() + split, body.top() + h * i, body.width() - split, h - 6),
                   plot.histograms[i]);
  }
  p.setPen(Qt::darkGray);
  p.drawText(QRectF(area.left() + 8, area.bottom() - fm.height() - 4, area.width() - 16, fm.height()),
             Qt::AlignLeft, QStringLiteral("%1 réplicas ajustadas").arg(plot.replicates));
  p.restore();
}

}  // namespace simensayo::ui
