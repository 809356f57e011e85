/*
 * Turns the results of a power study into plain plot data and paints them as bars with their
 * intervals, histograms of the estimates and lines of notes. powerPlotOf gathers the data,
 * powerPlotLayout divides the area, and paintPowerPlot draws each part in the rectangle it was
 * given. Layout and painting share one font and take the notes from powerPlotNotes, so the room
 * reserved is the room used. The measurements in the layout also follow those inside paintBars,
 * and the two must change together.
 */
#include "ui/power_plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/appearance.h"
#include "ui/plot_window.h"

namespace simensayo::ui {
namespace {

const QColor kBar(0x1f, 0x77, 0xb4);
// The histogram legends call this line red ("en rojo"), so a new colour needs new texts.
const QColor kTrue(0xd6, 0x27, 0x28);
const QColor kGrid(0xe4, 0xe4, 0xe4);
constexpr double kPlotFontSize = 8.5;
constexpr int kHistogramRowHeight = 135;  // the least that keeps a histogram legible

// Significant digits, without trailing zeros and with an exponent for extreme values: 0.8 gives
// "0,8".
QString number(double v, char16_t decimal, int digits = 6) {
  return QString::number(v, 'g', digits).replace(u'.', QChar(decimal));
}
// A fixed number of decimals, zeros included: 0.8 with four gives "0,8000", so that the powers can
// be compared digit by digit.
QString fixed(double v, char16_t decimal, int decimals) {
  return QString::number(v, 'f', decimals).replace(u'.', QChar(decimal));
}

// The qualified name below is needed: inside this namespace the function hides the outer one it
// calls.
QString comparisonLabel(const PowerSummary& summary, int grupo) {
  // As the summary table heads its columns.
  return QString::fromStdString(simensayo::comparisonLabel(summary.analysis.model, grupo));
}

int histogramColumns(qsizetype n) { return n <= 2 ? 1 : 2; }
// Division rounded up: five histograms in two columns take (5 + 1) / 2 = 3 rows. None gives 0
// rows, which callers must not divide by.
int histogramRows(qsizetype n) { return int((n + histogramColumns(n) - 1) / histogramColumns(n)); }

// Sizes are measured with this font before a painter has it set, so the painting has to use the
// same one.
QFont plotFont() { return baseFont(kPlotFontSize); }

// An axis title written upwards, centred on the span [top, bottom] at x.
void upwards(QPainter& p, double x, double top, double bottom, const QString& text) {
  // After the turn the text's width runs along the painter's vertical, hence a rectangle bottom -
  // top wide. Moving by the ascent first puts the tops of the letters at x.
  const QFontMetricsF fm(p.font());
  p.save();
  p.translate(x + fm.ascent(), (top + bottom) / 2);
  p.rotate(-90);
  p.drawText(QRectF(-(bottom - top) / 2, -fm.ascent(), bottom - top, fm.height()), Qt::AlignCenter,
             fm.elidedText(text, Qt::ElideRight, bottom - top));
  p.restore();
}

// The margins come from the measured texts and the frame takes what is left. Grid and axes go
// first, then the bars, and the level's dashed line last so that no bar hides it.
void paintBars(QPainter& p, const QRectF& area, const PowerPlot& plot) {
  const QFontMetricsF fm(p.font());
  const double line = fm.height();
  p.setPen(Qt::black);
  p.drawText(QRectF(area.left(), area.top(), area.width(), line), Qt::AlignHCenter,
             fm.elidedText(QStringLiteral("Potencia con su intervalo del 95 %"), Qt::ElideRight, area.width()));
  const QString levelWord = QStringLiteral("nivel"), levelValue = number(plot.level, plot.decimal);
  const double tickWidth = fm.horizontalAdvance(fixed(0.8, plot.decimal, 1)) + 6;
  // Room above 1 for the value over a whisker that reaches it; room to the
  // right for the level's label, clear of the bars.
  const double left = area.left() + line + 2 + tickWidth + 4;
  const double right = area.right() - std::max(fm.horizontalAdvance(levelWord), fm.horizontalAdvance(levelValue)) - 8;
  const double top = area.top() + line + 4 + line + 4;
  // Leaves room under the axis for two lines of label and one for the axis title.
  const double bottom = area.bottom() - 2 * line - 4 - line - 2;
  // At least 10 each way, so that a very small area does not give an inverted frame.
  const QRectF frame(left, top, std::max(right - left, 10.0), std::max(bottom - top, 10.0));
  // Values outside 0 to 1 are drawn at the nearest edge.
  auto y = [&](double v) { return frame.bottom() - std::clamp(v, 0.0, 1.0) * frame.height(); };
  // Ticks at 0, 0.2, ... 1, each worked out from i so that no rounding adds up.
  for (int i = 0; i <= 5; ++i) {
    const double v = i / 5.0, at = y(v);
    p.setPen(kGrid);
    // At 0 the axis itself takes the place of the grid line.
    if (i > 0) p.drawLine(QPointF(frame.left() + 1, at), QPointF(frame.right(), at));
    p.setPen(Qt::black);
    p.drawLine(QPointF(frame.left() - 4, at), QPointF(frame.left(), at));
    p.drawText(QRectF(frame.left() - tickWidth - 4, at - line / 2, tickWidth, line), Qt::AlignRight | Qt::AlignVCenter,
               fixed(v, plot.decimal, i == 0 || i == 5 ? 0 : 1));
  }
  p.drawLine(frame.bottomLeft(), frame.topLeft());
  p.drawLine(frame.bottomLeft(), frame.bottomRight());
  upwards(p, area.left(), frame.top(), frame.bottom(), QStringLiteral("potencia"));

  const qsizetype n = plot.bars.size();
  // In a frame 400 wide, four bars get slots of 100 and a width of 55; a single bar stops at 70.
  // Taking n as at least 1 avoids a division by zero.
  const double slot = frame.width() / std::max<qsizetype>(n, 1), width = std::min(slot * 0.55, 70.0);
  for (qsizetype i = 0; i < n; ++i) {
    const PowerBar& b = plot.bars[i];
    const double cx = frame.left() + slot * (i + 0.5);
    p.fillRect(QRectF(cx - width / 2, y(b.power), width, frame.bottom() - y(b.power)), kBar.lighter(140));
    p.setPen(QPen(Qt::black, 1.5));
    // The interval goes over the bar, with caps half as wide as the bar.
    p.drawLine(QPointF(cx, y(b.low)), QPointF(cx, y(b.high)));
    p.drawLine(QPointF(cx - width / 4, y(b.low)), QPointF(cx + width / 4, y(b.low)));
    p.drawLine(QPointF(cx - width / 4, y(b.high)), QPointF(cx + width / 4, y(b.high)));
    p.setPen(Qt::black);
    // The power with the four decimals of the summary's table.
    p.drawText(QRectF(cx - slot / 2, y(b.high) - line - 2, slot, line), Qt::AlignHCenter,
               fm.elidedText(fixed(b.power, plot.decimal, 4), Qt::ElideRight, slot));
    // A label wider than its slot takes two lines ("grupo" over "2 - 1").
    QString label = b.label;
    // Only the first space becomes a line break; powerPlotLayout measures labels by the same rule.
    if (fm.horizontalAdvance(label) > slot - 4 && label.contains(u' ')) label.replace(label.indexOf(u' '), 1, u'\n');
    QStringList lines = label.split(u'\n');
    for (QString& l : lines) l = fm.elidedText(l, Qt::ElideRight, slot - 2);
    p.drawText(QRectF(cx - slot / 2, frame.bottom() + 4, slot, 2 * line), Qt::AlignHCenter | Qt::AlignTop,
               lines.join(u'\n'));
  }
  p.drawText(QRectF(frame.left(), frame.bottom() + 4 + 2 * line, frame.width(), line), Qt::AlignHCenter,
             QStringLiteral("comparación"));
  // The level, over the bars: what the power is with no effect.
  p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
  p.drawLine(QPointF(frame.left(), y(plot.level)), QPointF(frame.right(), y(plot.level)));
  p.setPen(Qt::black);
  // Two lines tall and centred on the level, so that the word stands above the line and the number
  // below it.
  p.drawText(QRectF(frame.right() + 6, y(plot.level) - line, area.right() - frame.right() - 6, 2 * line),
             Qt::AlignLeft | Qt::AlignVCenter, levelWord + u'\n' + levelValue);
}

// Fixes the scale of counts first, because the width of its labels decides where the frame begins,
// then the scale of estimates, which includes the true value if there is one.
void paintHistogram(QPainter& p, const QRectF& area, const EstimateHistogram& h, char16_t decimal) {
  const QFontMetricsF fm(p.font());
  const double line = fm.height();
  p.setPen(Qt::black);
  // Where the measure and the comparison do not fit on the line, the
  // comparison first, so that what is cut is the measure's end.
  QString heading = QStringLiteral("%1, %2").arg(h.measure, h.label);
  if (fm.horizontalAdvance(heading) > area.width()) heading = QStringLiteral("%1: %2").arg(h.label, h.measure);
  p.drawText(QRectF(area.left(), area.top(), area.width(), line), Qt::AlignHCenter,
             fm.elidedText(heading, Qt::ElideRight, area.width()));
  // Starts at 1 so that a histogram without counts still has an axis and y() does not divide by
  // zero.
  long most = 1;
  for (long c : h.counts) most = std::max(most, c);
  // Whole counts on the axis: steps of 1, 2, 5, 10, ...
  const long step = std::max(1L, long(std::lround(tickStep(double(most), 4))));
  const long top = (most + step - 1) / step * step;
  const double tickWidth = fm.horizontalAdvance(QString::number(top)) + 6;
  const QRectF frame(area.left() + line + 2 + tickWidth + 4, area.top() + line + 6,
                     std::max(area.width() - line - tickWidth - 16, 10.0),
                     std::max(area.height() - 3 * line - 14, 10.0));
  double x0 = h.start, x1 = h.start + h.width * std::max<qsizetype>(h.counts.size(), 1);
  // A true value that is not finite counts as unknown: it neither stretches the axis nor gets a
  // line. A known one far from the estimates widens the range until both show.
  if (std::isfinite(h.trueValue)) {
    x0 = std::min(x0, h.trueValue);
    x1 = std::max(x1, h.trueValue);
  }
  // Estimates that are all the same (and the truth with them) still get an
  // axis of a few ticks around their value.
  if (x1 - x0 < 1e-9 * (1 + std::abs(x0))) {
    // A tenth of the value, but no less than 0.5: around 20 the axis runs from 18 to 22, around 0
    // from -0.5 to 0.5.
    const double half = std::max(std::abs(x0) * 0.1, 0.5);
    x0 -= half;
    x1 += half;
  }
  // Keeps the outer bars and the true value's line off the sides of the frame.
  const double pad = (x1 - x0) * 0.03;
  x0 -= pad;
  x1 += pad;
  auto x = [&](double v) { return frame.left() + (v - x0) / (x1 - x0) * frame.width(); };
  auto y = [&](double c) { return frame.bottom() - c / double(top) * frame.height(); };
  // The grid goes under the bars; the tick marks and labels come after them, in a second loop that
  // also includes 0.
  for (long c = step; c <= top; c += step) {
    p.setPen(kGrid);
    p.drawLine(QPointF(frame.left() + 1, y(double(c))), QPointF(frame.right(), y(double(c))));
  }
  p.setPen(QPen(kBar.darker(120), 1));
  for (qsizetype i = 0; i < h.counts.size(); ++i) {
    // Both edges are reckoned from start, so one bar's right edge is the next one's left edge.
    const double a = x(h.start + h.width * i), b = x(h.start + h.width * (i + 1));
    const QRectF bar(a, y(double(h.counts[i])), b - a, frame.bottom() - y(double(h.counts[i])));
    p.fillRect(bar, kBar.lighter(150));
    // An empty bin gets no outline, which would show as a line on the axis.
    if (h.counts[i] > 0) p.drawRect(bar);
  }
  p.setPen(Qt::black);
  p.drawLine(frame.bottomLeft(), frame.topLeft());
  p.drawLine(frame.bottomLeft(), frame.bottomRight());
  for (long c = 0; c <= top; c += step) {
    const double at = y(double(c));
    p.drawLine(QPointF(frame.left() - 4, at), QPointF(frame.left(), at));
    p.drawText(QRectF(frame.left() - tickWidth - 4, at - line / 2, tickWidth, line), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(c));
  }
  upwards(p, area.left(), frame.top(), frame.bottom(), QStringLiteral("réplicas"));
  // At least two labelled ticks however narrow the histogram is.
  auto ticksWith = [&](double step) { return int(std::floor(x1 / step) - std::ceil(x0 / step)) + 1; };
  int wanted = std::max(3, int(frame.width() / 60));
  // From 2.1 to 3.9 with three wanted the step is 1 and only 3 is marked; asking for four gives
  // 0.5 and the ticks 2.5, 3 and 3.5. The search stops at twelve.
  double xs = tickStep(x1 - x0, wanted);
  while (ticksWith(xs) < 2 && wanted < 12) xs = tickStep(x1 - x0, ++wanted);
  // Same tolerance as in the trial plot: it saves a last tick lost to rounding, and a remainder
  // near zero is written as 0.
  for (double v = std::ceil(x0 / xs) * xs; v <= x1 + xs * 1e-9; v += xs) {
    const double at = x(v);
    p.drawLine(QPointF(at, frame.bottom()), QPointF(at, frame.bottom() + 4));
    p.drawText(QRectF(at - 40, frame.bottom() + 4, 80, line), Qt::AlignHCenter,
               number(std::abs(v) < xs * 1e-9 ? 0 : v, decimal, 4));
  }
  // Without estimates the mean is NaN and shows as a dash.
  const QString mean = std::isfinite(h.meanEstimate) ? number(h.meanEstimate, decimal, 4) : QStringLiteral("-");
  const bool known = std::isfinite(h.trueValue);
  const QString truth = known ? number(h.trueValue, decimal, 4) : QString();
  if (known) {
    // Drawn over the bars and the full height of the frame, so that it shows even where no
    // estimate fell.
    p.setPen(QPen(kTrue, 2.5));
    p.drawLine(QPointF(x(h.trueValue), frame.top()), QPointF(x(h.trueValue), frame.bottom()));
  }
  // The axis' title and what the lines mean, as fully as the width allows.
  const QStringList legends =
      known ? QStringList{QStringLiteral("estimación: %1 réplicas, media %2; valor real %3 (en rojo)")
                              .arg(h.estimates)
                              .arg(mean, truth),
                          QStringLiteral("estimación: media %1; valor real %2 (en rojo)").arg(mean, truth),
                          QStringLiteral("media %1; real %2 (rojo)").arg(mean, truth)}
            : QStringList{QStringLiteral("estimación: %1 réplicas, media %2").arg(h.estimates).arg(mean),
                          QStringLiteral("estimación: media %1").arg(mean)};
  // The list runs from the longest text to the shortest. The first that fits is taken; if none
  // does, the shortest stays and is cut with an ellipsis.
  QString legend = legends.last();
  for (const QString& l : legends)
    if (fm.horizontalAdvance(l) <= frame.width() + tickWidth) {
      legend = l;
      break;
    }
  p.setPen(Qt::black);
  p.drawText(QRectF(frame.left() - tickWidth, frame.bottom() + 4 + line + 2, frame.width() + tickWidth, line),
             Qt::AlignHCenter, fm.elidedText(legend, Qt::ElideRight, frame.width() + tickWidth));
}

}  // namespace

// Each comparison gives one bar and one entry of fits, but only those of group 2 or higher give a
// histogram, so an index into the histograms need not match one into the bars. A group missing
// from estimatesOf gets an empty histogram.
PowerPlot powerPlotOf(const PowerSummary& summary, const std::map<int, std::vector<double>>& estimatesOf,
                      char16_t decimal) {
  PowerPlot plot;
  plot.level = summary.level;
  plot.replicates = summary.replicates;
  plot.decimal = decimal;
  for (const ComparisonSummary& c : summary.comparisons) {
    plot.bars.append(PowerBar{c.group, comparisonLabel(summary, c.group), c.power, c.powerLow, c.powerHigh, c.tested});
    plot.fits.append(ComparisonFits{comparisonLabel(summary, c.group), c.replicates, c.boundary, c.notConverged});
    if (c.group < 2) continue;
    const auto found = estimatesOf.find(c.group);
    // A named empty vector, so that the reference below binds to something that outlives the
    // expression and the estimates are not copied.
    const std::vector<double> none;
    const std::vector<double>& estimates = found != estimatesOf.end() ? found->second : none;
    EstimateHistogram h;
    h.grupo = c.group;
    h.label = comparisonLabel(summary, c.group);
    // Reads through the model's estimand, which must therefore exist wherever a comparison has
    // group 2 or higher.
    h.measure = QString::fromUtf8(analysisModel(summary.analysis.model).estimand->measure);
    h.trueValue = c.trueDifference;
    h.estimates = long(estimates.size());
    if (!estimates.empty()) {
      double sum = 0;
      for (double e : estimates) sum += e;
      h.meanEstimate = sum / double(estimates.size());
      const auto [lo, hi] = std::minmax_element(estimates.begin(), estimates.end());
      // Sturges' rule, up to kMaxHistogramBins: for 100 estimates log2 is 6.64, rounded up to 7,
      // plus one, 8 bins.
      const int bins = std::clamp(int(std::ceil(std::log2(double(estimates.size())))) + 1, 1, kMaxHistogramBins);
      const double span = *hi - *lo;
      h.start = *lo;
      // Equal estimates have no span to divide, so they get one bin of width 1 centred on their
      // value: all at 5 gives 4.5 to 5.5.
      h.width = span > 0 ? span / bins : 1;
      if (!(span > 0)) h.start -= 0.5;
      h.counts = QList<long>(span > 0 ? bins : 1, 0);
      for (double e : estimates) {
        // The greatest estimate falls on the upper edge, one index past the end: from 0 to 8 in
        // eight bins, 8 gives index 8 and is put in bin 7.
        const int i = std::clamp(int((e - h.start) / h.width), 0, int(h.counts.size()) - 1);
        ++h.counts[i];
      }
    } else {
      // NaN marks that there is no mean, which a 0 would pass off as a result.
      h.meanEstimate = std::numeric_limits<double>::quiet_NaN();
    }
    plot.histograms.append(h);
  }
  return plot;
}

// One entry per line of the picture, in the order they are painted. The layout counts them to
// reserve height, so a new note makes room for itself.
QStringList powerPlotNotes(const PowerPlot& plot) {
  QStringList notes;
  notes << QStringLiteral("%1 réplicas ajustadas; nivel de significación %2 (línea discontinua)")
               .arg(plot.replicates)
               .arg(number(plot.level, plot.decimal));
  // Without comparisons there is no first entry to compare with below, so only the level and the
  // design are told.
  if (plot.fits.isEmpty()) {
    if (!plot.design.isEmpty()) notes << plot.design.split(u'\n');
    return notes;
  }
  // The fits are the replicates', the same for every comparison of a replicate
  // as a rule; where they differ each comparison says its own.
  bool same = true;
  for (const ComparisonFits& f : plot.fits)
    same = same && f.boundary == plot.fits[0].boundary && f.notConverged == plot.fits[0].notConverged &&
           f.replicates == plot.fits[0].replicates;
  // A whole percentage: 3 of 50 gives "6 %". With no replicates it gives a dash instead of
  // dividing by zero.
  auto share = [&](long part, long whole) {
    return whole > 0 ? fixed(100.0 * double(part) / double(whole), plot.decimal, 0) + QStringLiteral(" %")
                     : QStringLiteral("-");
  };
  if (same) {
    const ComparisonFits& f = plot.fits[0];
    notes << QStringLiteral(
                 "Ajustes en la frontera: %1 de %2 (%3), contados en la potencia; "
                 "sin convergencia: %4 (%5), fuera de ella")
                 .arg(f.boundary)
                 .arg(f.replicates)
                 .arg(share(f.boundary, f.replicates))
                 .arg(f.notConverged)
                 .arg(share(f.notConverged, f.replicates));
  } else {
    for (const ComparisonFits& f : plot.fits)
      notes << QStringLiteral("%1: %2 de %3 ajustes en la frontera (contados en la potencia), %4 sin convergencia")
                   .arg(f.label)
                   .arg(f.boundary)
                   .arg(f.replicates)
                   .arg(f.notConverged);
  }
  // Split at its line breaks, because each note is painted on a single line and cut at its end if
  // too long.
  if (!plot.design.isEmpty()) notes << plot.design.split(u'\n');
  return notes;
}

// Five histograms make three rows, 405, plus four lines of text and 40 for margins. With no
// histograms one row is still counted, for the bars.
int powerPlotMinimumHeight(const PowerPlot& plot) {
  const QFontMetricsF fm(plotFont());
  const int rows = std::max(histogramRows(plot.histograms.size()), 1);
  return int(std::ceil(rows * kHistogramRowHeight + 4 * fm.height() + 40));
}

// Title at the top and notes at the bottom take the height they need; bars and histograms share
// what lies between, at least 10 high.
PowerPlotLayout powerPlotLayout(const QRectF& area, const PowerPlot& plot) {
  QFont bold = plotFont();
  bold.setBold(true);
  const QFontMetricsF fm(plotFont()), fb(bold);
  PowerPlotLayout l;
  l.title = QRectF(area.left() + 8, area.top() + 4, area.width() - 16, fb.height() + 2);
  const int noteLines = int(powerPlotNotes(plot).size());
  // The same distance between lines as in paintPowerPlot's loop over the notes.
  const double notesHeight = noteLines * (fm.height() + 2);
  l.notes = QRectF(area.left() + 8, area.bottom() - notesHeight - 6, area.width() - 16, notesHeight);
  const QRectF body(area.left() + 8, l.title.bottom() + 8, area.width() - 16,
                    std::max(l.notes.top() - 8 - (l.title.bottom() + 8), 10.0));
  const qsizetype n = plot.histograms.size();
  // The bars then take the whole width. The message for a plot without bars is also written in
  // this rectangle.
  if (n == 0) {
    l.bars = body;
    return l;
  }
  // The bars' panel as wide as its labels need, each in two lines at most.
  double widestLine = 0;
  // No panel should be narrower than the longest single word, since paintBars does not break
  // inside words.
  for (const PowerBar& b : plot.bars)
    for (const QString& word : b.label.split(u' ', Qt::SkipEmptyParts))
      widestLine = std::max(widestLine, fm.horizontalAdvance(word));
  for (const PowerBar& b : plot.bars) {
    const qsizetype cut = b.label.indexOf(u' ');
    // A label needs the smaller of its full width and the wider of its two halves: "grupo 2 - 1"
    // needs that of "grupo" or "2 - 1", whichever is wider.
    if (cut > 0)
      widestLine = std::max(
          widestLine, std::min(fm.horizontalAdvance(b.label), std::max(fm.horizontalAdvance(b.label.left(cut)),
                                                                       fm.horizontalAdvance(b.label.mid(cut + 1)))));
  }
  // Stands for what paintBars sets aside at the sides: the upright title, the tick labels and the
  // level's caption.
  const double margins = fm.height() + 2 + fm.horizontalAdvance(QStringLiteral("0,80")) + 10 +
                         fm.horizontalAdvance(QStringLiteral("nivel")) + 14 + 12;
  const double wanted = margins + double(plot.bars.size()) * (widestLine + 12);
  // Between 30 % and 50 % of the width, so that neither many bars nor few starve the other panel:
  // of 1000, the bars get 300 to 500, less the gap of 12.
  const double split = std::clamp(wanted, body.width() * 0.3, body.width() * 0.5);
  l.bars = QRectF(body.left(), body.top(), split - 12, body.height());
  const int columns = histogramColumns(n), rows = histogramRows(n);
  const double cellWidth = (body.width() - split) / columns, cellHeight = body.height() / rows;
  for (qsizetype i = 0; i < n; ++i) {
    // Filled row by row: in two columns, index 3 lands in the second row, second column.
    const int r = int(i) / columns, c = int(i) % columns;
    l.histograms.append(QRectF(body.left() + split + c * cellWidth, body.top() + r * cellHeight,
                               cellWidth - (c + 1 < columns ? 12 : 0), cellHeight - 8));
  }
  return l;
}

// Leaves the painter as it found it, also on the early return.
void paintPowerPlot(QPainter& p, const QRectF& area, const PowerPlot& plot, const QString& title) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(area, Qt::white);
  const QFont font = plotFont();
  QFont bold = font;
  bold.setBold(true);
  const PowerPlotLayout l = powerPlotLayout(area, plot);
  p.setFont(bold);
  p.setPen(Qt::black);
  // Cut in the middle, so that both the beginning and the end of a long title remain.
  p.drawText(l.title, Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetricsF(bold).elidedText(title, Qt::ElideMiddle, l.title.width()));
  p.setFont(font);
  // With nothing to draw the notes are left out too.
  if (plot.bars.isEmpty()) {
    p.drawText(l.bars, Qt::AlignCenter, QStringLiteral("Ninguna réplica ajustada"));
    p.restore();
    return;
  }
  paintBars(p, l.bars, plot);
  // The layout made one rectangle per histogram in the same order, so one index serves both lists.
  for (qsizetype i = 0; i < plot.histograms.size(); ++i)
    paintHistogram(p, l.histograms[i], plot.histograms[i], plot.decimal);
  const QFontMetricsF fm(font);
  p.setPen(QColor(0x40, 0x40, 0x40));
  const QStringList notes = powerPlotNotes(plot);
  for (qsizetype i = 0; i < notes.size(); ++i)
    p.drawText(QRectF(l.notes.left(), l.notes.top() + i * (fm.height() + 2), l.notes.width(), fm.height()),
               Qt::AlignLeft, fm.elidedText(notes[i], Qt::ElideRight, l.notes.width()));
  p.restore();
}

}  // namespace simensayo::ui
