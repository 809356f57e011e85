/*
 * Turns a power curve into plain plot data and paints it with QPainter. curvePlotOf copies what
 * the picture needs out of the PowerCurve, curvePlotLayout divides an area into title, frame,
 * legend and notes, and paintCurvePlot draws into those rectangles. Layout and painter both call
 * legendOf and curvePlotNotes, so the space reserved and the things drawn come from the same
 * lists; row heights and column widths are written in both and must change together. Nothing is
 * remembered between calls, and the painter works from the CurvePlot alone.
 */
#include "ui/curve_plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "power/curve_report.h"
#include "power/power_study.h"
#include "ui/appearance.h"
#include "ui/plot_window.h"

namespace simensayo::ui {
namespace {

// Stands for a closed form that a size does not have: std::isfinite rejects it, so the painter
// leaves the point out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPlotFontSize = 8.5;
const QColor kGrid(0xe4, 0xe4, 0xe4);
const QColor kTarget(0x55, 0x55, 0x55);
// One colour per line, told apart in print and by most colour-blind readers.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd9, 0x5f, 0x02), QColor(0x1b, 0x9e, 0x77),
                           QColor(0x75, 0x70, 0xb3), QColor(0x33, 0x33, 0x33)};

QFont plotFont() { return baseFont(kPlotFontSize); }

// QString::number ignores the locale and writes a point without grouping, so the one replacement
// gives the run's separator.
QString fixed(double v, char16_t decimal, int decimals) {
  return QString::number(v, 'f', decimals).replace(u'.', QChar(decimal));
}
// Six significant digits without trailing zeros: 0.05 becomes "0,05" and 0.8 becomes "0,8" with a
// decimal comma.
QString number(double v, char16_t decimal) { return QString::number(v, 'g', 6).replace(u'.', QChar(decimal)); }

// The F test keeps the fifth colour whatever its place. The comparisons cycle through the first
// four by their index in the plot's lines, so the line at index 4 has the colour of index 0 again.
QColor colourOf(const CurveLine& line, int index) { return line.grupo == 0 ? kColours[4] : kColours[index % 4]; }

// One finite value is enough for the dashed line to get its legend entry; a list of NaN alone
// gives none.
bool anyClosedForm(const CurveLine& l) {
  return std::any_of(l.closedForm.begin(), l.closedForm.end(), [](double v) { return std::isfinite(v); });
}

// The legend's entries: a line (solid or dashed) or a band, with its text.
struct LegendEntry {
  QColor colour;
  Qt::PenStyle style;
  // When true the sample is a translucent block and style is not looked at.
  bool band;
  QString text;
};

// Each line gives two entries, or three when it has a closed form, and the target closes the list.
// One comparison with a closed form therefore makes 3 + 1 = 4 entries, the number the layout
// reserves cells for.
QList<LegendEntry> legendOf(const CurvePlot& plot) {
  QList<LegendEntry> entries;
  for (qsizetype i = 0; i < plot.lines.size(); ++i) {
    const CurveLine& l = plot.lines[i];
    const QColor c = colourOf(l, int(i));
    entries.append({c, Qt::SolidLine, false, l.label + QStringLiteral(", simulada")});
    entries.append({c, Qt::SolidLine, true, QStringLiteral("IC 95 %")});
    if (anyClosedForm(l)) entries.append({c, Qt::DashLine, false, QStringLiteral("analítica")});
  }
  entries.append(
      {kTarget, Qt::DashDotLine, false, QStringLiteral("objetivo %1").arg(number(plot.target, plot.decimal))});
  return entries;
}

}  // namespace

// Takes the replicates, the analysis note, the group proportions and the set of lines from the
// first point, and then collects each line's values from all the points. An empty curve returns
// early with target, level and decimal set and no lines, which the painter shows as a message.
CurvePlot curvePlotOf(const PowerCurve& curve, double target, double level, char16_t decimal) {
  CurvePlot plot;
  plot.target = target;
  plot.level = level;
  plot.decimal = decimal;
  if (curve.points.empty()) return plot;
  const CurvePoint& first = curve.points.front();
  plot.replicates = first.summary.replicates;
  plot.analysis = QString::fromStdString(analysisNote(first.summary.analysis));
  // One group that differs from the point's size clears the flag for good. A size of 20 with
  // groups of 20 and 40 makes the axis and the notes speak of the first group instead of each
  // group.
  for (int n : first.groupSizes) plot.equalGroups = plot.equalGroups && n == first.size;
  // A line per comparison, then the F test's when it is not one of them.
  QList<int> groups;
  for (const ComparisonSummary& c : first.summary.comparisons)
    if (c.group >= 2) groups.append(c.group);
  // The F test gets its own line from three groups up. It is appended last, which the index in
  // followed relies on.
  const bool global = first.groupSizes.size() > 2;
  if (global) groups.append(0);
  for (int g : groups) {
    CurveLine line;
    line.grupo = g;
    line.label = g == 0 ? QStringLiteral("F global") : QStringLiteral("grupo %1 - 1").arg(g);
    for (const CurvePoint& p : curve.points) {
      const ComparisonSummary* c = g == 0 ? &p.global : nullptr;
      for (const ComparisonSummary& s : p.summary.comparisons)
        if (g != 0 && s.group == g) c = &s;
      // Skipping before the first append keeps the lists of the line equally long; the painter
      // reads them all with one index. A line may thus have fewer sizes than the curve has points.
      if (!c) continue;
      line.sizes.append(p.size);
      line.power.append(c->power);
      line.low.append(c->powerLow);
      line.high.append(c->powerHigh);
      // Group 2 reads closedForm[0], group 3 closedForm[1]. For the F test g - 2 wraps to a huge
      // index, which is harmless only because g == 0 is tested first below. A list too short for
      // the group gives NaN.
      const size_t i = static_cast<size_t>(g - 2);
      line.closedForm.append(g == 0 ? p.closedFormGlobal : i < p.closedForm.size() ? p.closedForm[i] : kNaN);
    }
    plot.lines.append(line);
  }
  // Groups 2 and 3 plus the F test make three lines, so followed is 2; without the F test it is 0.
  plot.followed = global ? int(plot.lines.size()) - 1 : 0;
  if (curve.answer.kind == CurveAnswerKind::Found || curve.answer.kind == CurveAnswerKind::SmallestReaches)
    if (const CurvePoint* p = curve.at(curve.answer.size)) {
      // Set only when the curve has a point at the answer's size. Otherwise chosen stays 0, and
      // neither the mark nor its note appears.
      plot.chosen = p->size;
      plot.chosenPower = p->global.power;
    }
  if (curve.answer.kind == CurveAnswerKind::NotReached)
    plot.stopped = QString::fromStdString(curveAnswerLine(curve, target, decimal));
  return plot;
}

// Each string is one painted row, and the layout takes the height of the notes from their number.
// At most one of three verdicts is given: the chosen size, else the text of a stopped curve, else
// that no size reaches the target; a plot without lines or stopped text gets none.
QStringList curvePlotNotes(const CurvePlot& plot) {
  QStringList notes;
  notes << QStringLiteral("%1 réplicas por tamaño, con los mismos pacientes en todos; nivel de significación %2")
               .arg(plot.replicates)
               .arg(number(plot.level, plot.decimal));
  if (plot.chosen > 0)
    notes << QStringLiteral("Tamaño elegido: %1 pacientes %2 (potencia %3), la primera que alcanza el objetivo")
                 .arg(plot.chosen)
                 .arg(plot.equalGroups ? QStringLiteral("por grupo") : QStringLiteral("en el primer grupo"))
                 .arg(fixed(plot.chosenPower, plot.decimal, 3));
  else if (!plot.stopped.isEmpty()) notes << plot.stopped;
  else if (!plot.lines.isEmpty()) notes << QStringLiteral("Ningún tamaño de la curva alcanza la potencia objetivo");
  // The test matters because splitting an empty string still yields one empty string, which would
  // reserve a blank row.
  if (!plot.analysis.isEmpty()) notes << plot.analysis.split(u'\n');
  return notes;
}

// Places the title from the top and the notes from the bottom, then the legend, and gives the
// frame what remains. The floors of 10 keep the frame's width and height positive in a tiny area,
// where the parts may then overlap.
CurvePlotLayout curvePlotLayout(const QRectF& area, const CurvePlot& plot) {
  QFont bold = plotFont();
  bold.setBold(true);
  const QFontMetricsF fm(plotFont()), fb(bold);
  const double line = fm.height();
  CurvePlotLayout l;
  l.title = QRectF(area.left() + 8, area.top() + 4, area.width() - 16, fb.height() + 2);
  const double notesHeight = double(curvePlotNotes(plot).size()) * (line + 2);
  l.notes = QRectF(area.left() + 8, area.bottom() - notesHeight - 6, area.width() - 16, notesHeight);
  // The legend to the right when the area is wide, else in rows under the plot.
  double widest = 0;
  const QList<LegendEntry> entries = legendOf(plot);
  for (const LegendEntry& e : entries) widest = std::max(widest, fm.horizontalAdvance(e.text));
  // The 34 are a sample of 26, a gap of 6 and 2 to spare, matching the painter's cells.
  const double entryWidth = widest + 34;
  const double top = l.title.bottom() + 8;
  if (area.width() >= 640) {
    l.legend = QRectF(area.right() - 8 - entryWidth, top + line, entryWidth, entries.size() * (line + 4));
    const double right = l.legend.left() - 12;
    // From the edge inwards: a margin of 8, a text line and 4 for the upright axis title, then 44
    // for tick labels of 40 and tick marks of 4.
    const double left = area.left() + 8 + line + 4 + 44;
    // Two text lines and 16 stay free between frame and notes. The tick labels and the axis title
    // use two lines and 6 of that, which leaves 10.
    l.frame = QRectF(left, top + 4, std::max(right - left, 10.0),
                     std::max(l.notes.top() - 8 - 2 * line - 8 - (top + 4), 10.0));
  } else {
    // At least one entry per row, however narrow the area; the row count rounds up. With 584
    // usable and entries 150 wide, 3 fit in a row, and 4 entries need (4 + 3 - 1) / 3 = 2 rows.
    const int perRow = std::max(1, int((area.width() - 16) / entryWidth));
    const int rows = int((entries.size() + perRow - 1) / perRow);
    const double legendHeight = rows * (line + 4);
    l.legend = QRectF(area.left() + 8, l.notes.top() - 6 - legendHeight, area.width() - 16, legendHeight);
    const double left = area.left() + 8 + line + 4 + 44;
    l.frame = QRectF(left, top + 4, std::max(area.right() - 12 - left, 10.0),
                     std::max(l.legend.top() - 8 - 2 * line - 8 - (top + 4), 10.0));
  }
  return l;
}

// Paints from back to front: grid and axes, bands, target, curves, then the mark of the chosen
// size. Curves are clipped to the frame; legend and notes follow once the clip is off. The outer
// save and restore hand the painter back as it came, so an early return needs its own restore.
void paintCurvePlot(QPainter& p, const QRectF& area, const CurvePlot& plot, const QString& title) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(area, Qt::white);
  const QFont font = plotFont();
  QFont bold = font;
  bold.setBold(true);
  const CurvePlotLayout l = curvePlotLayout(area, plot);
  p.setFont(bold);
  p.setPen(Qt::black);
  p.drawText(l.title, Qt::AlignHCenter | Qt::AlignVCenter,
             QFontMetricsF(bold).elidedText(title, Qt::ElideMiddle, l.title.width()));
  p.setFont(font);
  const QFontMetricsF fm(font);
  const double line = fm.height();
  if (plot.lines.isEmpty() || plot.lines.front().sizes.isEmpty()) {
    p.drawText(l.frame, Qt::AlignCenter, QStringLiteral("Ningún tamaño terminado"));
    p.restore();
    return;
  }

  // The axes: patients from 0 to past the largest size, power from 0 to 1.
  double largest = 0;
  for (const CurveLine& c : plot.lines)
    for (double s : c.sizes) largest = std::max(largest, s);
  const double xs = tickStep(largest, std::max(2, int(l.frame.width() / 70)));
  // Rounds the axis end up to a whole step: a largest size of 130 with steps of 50 ends at 150.
  // The lower bound of one step keeps x from dividing by zero when the largest size is 0.
  const double xEnd = std::max(xs, std::ceil(largest / xs) * xs);
  const QRectF& f = l.frame;
  auto x = [&](double v) { return f.left() + v / xEnd * f.width(); };
  // Painter coordinates grow downwards, so power is subtracted from the bottom edge; the clamp
  // keeps a value outside 0 to 1 on the frame's edge.
  auto y = [&](double v) { return f.bottom() - std::clamp(v, 0.0, 1.0) * f.height(); };
  for (int i = 0; i <= 10; ++i) {
    const double v = i / 10.0, at = y(v);
    p.setPen(kGrid);
    if (i > 0) p.drawLine(QPointF(f.left() + 1, at), QPointF(f.right(), at));
    // Odd tenths get a grid line only; ticks and labels come at every 0.2.
    if (i % 2) continue;
    p.setPen(Qt::black);
    p.drawLine(QPointF(f.left() - 4, at), QPointF(f.left(), at));
    p.drawText(QRectF(f.left() - 44, at - line / 2, 40, line), Qt::AlignRight | Qt::AlignVCenter,
               fixed(v, plot.decimal, i == 0 || i == 10 ? 0 : 1));
  }
  // Repeated addition can overshoot xEnd by a rounding error; the small allowance keeps the last
  // tick from being lost.
  for (double v = 0; v <= xEnd + xs * 1e-9; v += xs) {
    const double at = x(v);
    if (v > 0) {
      p.setPen(kGrid);
      p.drawLine(QPointF(at, f.top()), QPointF(at, f.bottom() - 1));
    }
    p.setPen(Qt::black);
    p.drawLine(QPointF(at, f.bottom()), QPointF(at, f.bottom() + 4));
    p.drawText(QRectF(at - 40, f.bottom() + 4, 80, line), Qt::AlignHCenter, QString::number(v, 'g', 6));
  }
  p.drawLine(f.bottomLeft(), f.topLeft());
  p.drawLine(f.bottomLeft(), f.bottomRight());
  p.drawText(QRectF(f.left(), f.bottom() + 4 + line + 2, f.width(), line), Qt::AlignHCenter,
             plot.equalGroups ? QStringLiteral("pacientes por grupo") : QStringLiteral("pacientes del primer grupo"));
  // "potencia", written upwards beside the axis.
  p.save();
  // The origin moves to the middle of the axis, left of the tick labels, before the turn. After
  // it, the rectangle's width runs along the frame's height and its height lies across.
  p.translate(f.left() - 44 - 4 - fm.descent(), (f.top() + f.bottom()) / 2);
  p.rotate(-90);
  p.drawText(QRectF(-f.height() / 2, -line, f.height(), line), Qt::AlignCenter, QStringLiteral("potencia"));
  p.restore();

  // The margin of 4 above and to the right leaves dots of radius 2.5 whole at power 1 and at the
  // axis end.
  p.setClipRect(f.adjusted(-1, -4, 4, 1));
  // The bands first, under every line.
  for (qsizetype i = 0; i < plot.lines.size(); ++i) {
    const CurveLine& c = plot.lines[i];
    // The outline runs along the upper limits from left to right and back along the lower ones.
    // For sizes 10 and 20 the corners are high 10, high 20, low 20, low 10; limits that are not
    // finite are left out.
    QPolygonF band;
    for (qsizetype k = 0; k < c.sizes.size(); ++k)
      if (std::isfinite(c.high[k])) band << QPointF(x(c.sizes[k]), y(c.high[k]));
    for (qsizetype k = c.sizes.size() - 1; k >= 0; --k)
      if (std::isfinite(c.low[k])) band << QPointF(x(c.sizes[k]), y(c.low[k]));
    QColor fill = colourOf(c, int(i));
    fill.setAlpha(45);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(band);
  }
  // drawPath would fill the curves with the last band's brush otherwise.
  p.setBrush(Qt::NoBrush);
  // The target.
  p.setPen(QPen(kTarget, 1.2, Qt::DashDotLine));
  p.drawLine(QPointF(f.left(), y(plot.target)), QPointF(f.right(), y(plot.target)));
  for (qsizetype i = 0; i < plot.lines.size(); ++i) {
    const CurveLine& c = plot.lines[i];
    const QColor colour = colourOf(c, int(i));
    QPainterPath simulated, analytic;
    // The first finite point must be a moveTo, since a path that begins with lineTo starts from
    // the origin. Later gaps are bridged by a straight line between their finite neighbours.
    bool started = false, analyticStarted = false;
    for (qsizetype k = 0; k < c.sizes.size(); ++k) {
      if (std::isfinite(c.power[k])) {
        const QPointF at(x(c.sizes[k]), y(c.power[k]));
        started ? simulated.lineTo(at) : simulated.moveTo(at);
        started = true;
      }
      if (std::isfinite(c.closedForm[k])) {
        const QPointF at(x(c.sizes[k]), y(c.closedForm[k]));
        analyticStarted ? analytic.lineTo(at) : analytic.moveTo(at);
        analyticStarted = true;
      }
    }
    // The closed form goes first, so that the simulated curve and its dots lie over it.
    p.setPen(QPen(colour, 1.6, Qt::DashLine));
    p.drawPath(analytic);
    p.setPen(QPen(colour, 2.0));
    p.drawPath(simulated);
    p.setBrush(colour);
    for (qsizetype k = 0; k < c.sizes.size(); ++k)
      if (std::isfinite(c.power[k])) p.drawEllipse(QPointF(x(c.sizes[k]), y(c.power[k])), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
  }
  // The size chosen, on the curve the search followed.
  if (plot.chosen > 0) {
    const QPointF at(x(plot.chosen), y(plot.chosenPower));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(QPointF(at.x(), f.bottom()), at);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(at, 5.5, 5.5);
    const QString label = QStringLiteral("n = %1").arg(plot.chosen);
    const double w = fm.horizontalAdvance(label) + 4;
    // The label goes left of the mark when it would cross the frame's edge and be clipped. With
    // the mark at 500, a width of 40 and the edge at 540, the right side would end at 548, so it
    // starts at 452.
    const double left = at.x() + 8 + w <= f.right() ? at.x() + 8 : at.x() - 8 - w;
    p.setPen(Qt::black);
    p.fillRect(QRectF(left, at.y() + 6, w, line), QColor(255, 255, 255, 210));
    p.drawText(QRectF(left, at.y() + 6, w, line), Qt::AlignCenter, label);
  }
  p.setClipping(false);

  // The legend: one column beside the plot, or rows of columns under it.
  const QList<LegendEntry> entries = legendOf(plot);
  double widest = 0;
  for (const LegendEntry& e : entries) widest = std::max(widest, fm.horizontalAdvance(e.text));
  const double column = std::min(widest + 34, l.legend.width());
  // Beside the plot the legend is just one entry wide, which gives one column; under it this
  // repeats the layout's count per row.
  const int columns = std::max(1, int(l.legend.width() / column));
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const LegendEntry& e = entries[i];
    // Cells fill row by row: with 3 columns, entry 4 lands in the second row's second cell. The
    // division is between integers on purpose, as it gives the row.
    const QRectF cell(l.legend.left() + double(i % columns) * column, l.legend.top() + double(i / columns) * (line + 4),
                      column, line + 4);
    const QRectF sample(cell.left(), cell.top() + 2, 26, line);
    if (e.band) {
      QColor fill = e.colour;
      fill.setAlpha(45);
      p.fillRect(sample.adjusted(0, 2, 0, -2), fill);
    } else {
      p.setPen(QPen(e.colour, e.style == Qt::SolidLine ? 2.0 : 1.4, e.style));
      p.drawLine(QPointF(sample.left(), sample.center().y()), QPointF(sample.right(), sample.center().y()));
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(sample.right() + 6, cell.top() + 2, cell.width() - 32, line), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(e.text, Qt::ElideRight, cell.width() - 32));
  }

  p.setPen(QColor(0x40, 0x40, 0x40));
  const QStringList notes = curvePlotNotes(plot);
  // The step of one line plus 2 is the one the layout multiplied by the number of notes.
  for (qsizetype i = 0; i < notes.size(); ++i)
    p.drawText(QRectF(l.notes.left(), l.notes.top() + i * (line + 2), l.notes.width(), line), Qt::AlignLeft,
               fm.elidedText(notes[i], Qt::ElideRight, l.notes.width()));
  p.restore();
}

}  // namespace simensayo::ui
