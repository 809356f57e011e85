/*
 * Works out and paints the picture of the groups' means over the visit times. The window's fields
 * give the typed points, together with a message for a field that cannot be read; the values of a
 * data file are then averaged onto those same points, so the typed means have to be there first.
 * The layout divides the area and the painter draws in it, both measuring with the same font and
 * notes so that the text fits the room left for it. The widget keeps one plot and repaints it from
 * there.
 */
#include "ui/means_plot.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <map>

#include "common/run_error.h"
#include "general_model/formats.h"
#include "marginal_model/inputs.h"
#include "marginal_model/window_controls.h"
#include "stream/data_file_reader.h"
#include "ui/appearance.h"
#include "ui/texts.h"

namespace simensayo::ui {
namespace {

constexpr double kPlotFontSize = 8;
const QColor kGrid(0xe4, 0xe4, 0xe4);
// One colour per group, told apart in print and by most colour-blind readers.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd9, 0x5f, 0x02), QColor(0x1b, 0x9e, 0x77),
                           QColor(0x75, 0x70, 0xb3), QColor(0x66, 0x66, 0x66)};

QFont plotFont() { return baseFont(kPlotFontSize); }

// Groups count from 1 and the five colours repeat: group 6 gets (6 - 1) % 5 = 0, the colour of
// group 1. A group below 1 is treated as 1, which keeps the index from going negative.
QColor colourOf(int group) { return kColours[(std::max(group, 1) - 1) % 5]; }

// Six significant digits, written with a point whatever the locale, so the replacement finds it:
// 2.5 becomes "2,5" when the decimal is a comma.
QString number(double v, char16_t decimal) { return QString::number(v, 'g', 6).replace(u'.', QChar(decimal)); }

// Why a field cannot be read, under its caption: "Medias del grupo 2 en cada
// visita: ha de dar la media de cada visita (4)…".
QString problemOf(const std::exception_ptr& failure, const Text& fallbackControl) {
  // The failure must not be null, since it is rethrown here to find its type. An exception not
  // derived from RunError or std::exception goes on to the caller.
  Text control = fallbackControl, why;
  try {
    std::rethrow_exception(failure);
  } catch (const RunError& e) {
    // The control named by the error wins over the caller's, as it may be more exact.
    if (!e.control().empty()) control = e.control();
    why = e.description();
    // The kind's wording is for a message box; the plot says the detail.
    if (const Text kind = Text(describe(e.kind())) + u": "; why.starts_with(kind)) why.erase(0, kind.size());
  } catch (const std::exception& e) {
    why = fromUtf8(e.what());
  }
  // The core's message may start with the control's name; the caption says it.
  if (const Text prefix = control + u": "; why.starts_with(prefix)) why.erase(0, prefix.size());
  // The prefixes go in this order, kind and then control, so a message of the form "kind: control:
  // detail" loses both. A control without a caption is shown by its own name.
  const Text caption = marginalModelCaption(control);
  return toQString(caption.empty() ? control : caption) + QStringLiteral(": ") + toQString(why);
}

// Gets the exception out of a failed reading by provoking it. A good reading gives null, which
// problemOf cannot take, so callers check ok() first.
template <class T>
std::exception_ptr failureOf(const Reading<T>& r) {
  try {
    (void)r.get();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Ticks at 1, 2 or 5 times a power of ten, about `count` of them over [low, high].
QList<double> ticks(double low, double high, int count) {
  QList<double> out;
  const double span = high - low;
  // Written as a negation so that a NaN span ends here too, along with an empty or reversed range;
  // the loop below needs a positive, finite step.
  if (!(span > 0) || !std::isfinite(span)) return {low};
  const double raw = span / std::max(count, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * power >= raw) {
      // The first step not smaller than the raw one. Over [0, 10] with a count of 4 the raw step
      // is 2.5 and the power 1, so 1 and 2 are too small and 5 is taken: ticks at 0, 5 and 10.
      step = f * power;
      break;
    }
  // Repeated addition gathers rounding error. The small margin keeps a last tick that lands a hair
  // above the end, and a value a hair away from zero is written as a plain 0.
  for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
    out.append(std::abs(t) < step * 1e-9 ? 0.0 : t);
  return out;
}

struct Range {
  double low = 0, high = 1;
};

// Leaves 6 % free at both ends: 4 to 5 becomes 3.94 to 5.06. Equal ends, as with one visit or
// constant means, open by 1 each way, so the scaling in paintMeansPlot does not divide by zero.
Range padded(double low, double high) {
  if (!(high > low)) return {low - 1, high + 1};
  const double pad = (high - low) * 0.06;
  return {low - pad, high + pad};
}

bool anySimulated(const MeansPlot& plot) {
  return std::any_of(plot.arms.begin(), plot.arms.end(), [](const ArmMeans& a) { return !a.simulated.isEmpty(); });
}

// The notes under the picture: the problems, then where the simulated means come from.
QStringList notesOf(const MeansPlot& plot) {
  QStringList notes = plot.problems;
  if (!plot.simulatedNote.isEmpty()) notes << plot.simulatedNote;
  return notes;
}

}  // namespace

// How far a bad field reaches depends on what needs it. Without the visits, the groups or any one
// visit time there is no common axis, so the plot comes back with the problem and no arms. Bad
// means cost only their own group, and the others are still drawn.
MeansPlot meansPlotOf(const WindowState& window, const RegionalSettings& regional) {
  MeansPlot plot;
  plot.decimal = regional.decimal;
  const MarginalInputs in = readMarginalInputs(window, regional);
  if (!in.visits.ok()) {
    plot.problems << problemOf(failureOf(in.visits), u"txtNumVisitas");
    return plot;
  }
  if (!in.groups.ok()) {
    plot.problems << problemOf(failureOf(in.groups), u"txtNumGrupos");
    return plot;
  }
  const int visits = in.visits.get(), groups = in.groups.get();
  QList<double> times;
  for (int v = 0; v < visits; ++v) {
    const Reading<double>& t = in.times[static_cast<size_t>(v)];
    if (!t.ok()) {
      plot.problems << problemOf(failureOf(t), elementName(u"txtVisita", static_cast<size_t>(v)));
      return plot;
    }
    times.append(t.get());
  }
  for (int g = 1; g <= groups; ++g) {
    // Groups count from 1 in the field's name and in the arm, but from 0 in the readings.
    const Reading<std::vector<double>>& means = in.means[static_cast<size_t>(g - 1)];
    if (!means.ok()) {
      plot.problems << problemOf(failureOf(means), elementName(u"txtMedias", static_cast<size_t>(g)));
      continue;
    }
    ArmMeans arm;
    arm.group = g;
    const std::vector<double> m = means.get();
    // Relies on a good reading holding at least one mean for each visit.
    for (int v = 0; v < visits; ++v) arm.typed.append(QPointF(times[v], m[static_cast<size_t>(v)]));
    plot.arms.append(arm);
  }
  return plot;
}

// The plot must come from meansPlotOf, because the simulated points borrow the times of the typed
// ones. Points are appended, so a second call on the same plot would add them twice. False means
// the plot was left as it was: the file did not open, was not readable as data, or had no value to
// average.
bool addSimulatedMeans(MeansPlot& plot, const QString& path, const WindowState& bound, const RegionalSettings& rs,
                       qint64 lineBound) {
  std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
  if (!file) return false;
  const MarginalInputs in = readMarginalInputs(bound, rs);
  struct Cell {
    double sum = 0;
    long count = 0;
  };
  std::map<std::pair<int, int>, Cell> cells;  // (group, visit)
  qint64 lines = 0;
  int lastReplicate = 0;
  bool bounded = false;
  try {
    forEachDataLine(file, generalModelReading(in.format), [&](const DataLine& l, long) {
      // Tested before counting, so the mark is set only when a further line exists: with a bound
      // of 1000, a file of exactly 1000 lines is not reported as cut, and one of 1001 is.
      if (lines == lineBound) {
        bounded = true;
        return false;
      }
      ++lines;
      // The highest replicate number seen, not a count of distinct ones.
      lastReplicate = std::max(lastReplicate, l.replicate);
      // A dropped value enters neither the sum nor the count, so the mean is that of the observed
      // values. One NaN or infinity would spoil the whole cell's sum.
      if (!l.dropped && std::isfinite(l.value)) {
        Cell& c = cells[{l.group, l.visit}];
        c.sum += l.value;
        c.count += 1;
      }
      return true;
    });
  } catch (const DataFileError&) {
    return false;  // not the run's file: nothing to add
  }
  if (cells.empty()) return false;
  // The file counts visits from 1, so typed point 0 pairs with visit 1. A visit with no observed
  // value gets no point: if only visit 3 of 4 lacks one, the dashed line runs straight from visit
  // 2 to visit 4.
  for (ArmMeans& a : plot.arms)
    for (qsizetype v = 0; v < a.typed.size(); ++v)
      if (const auto it = cells.find({a.group, int(v) + 1}); it != cells.end())
        a.simulated.append(QPointF(a.typed[v].x(), it->second.sum / double(it->second.count)));
  plot.simulatedNote = QStringLiteral("Simuladas (a trazos): %1 %2 de %3%4")
                           .arg(lastReplicate)
                           .arg(lastReplicate == 1 ? QStringLiteral("réplica") : QStringLiteral("réplicas"))
                           .arg(QFileInfo(path).fileName())
                           .arg(bounded ? QStringLiteral(", sus primeras %1 líneas").arg(lineBound) : QString());
  return true;
}

// The legend takes the top and the notes the bottom, as high as their wrapped lines need; the
// frame gets what remains between them.
MeansPlotLayout meansPlotLayout(const QRectF& area, const MeansPlot& plot) {
  const QFontMetricsF fm(plotFont());
  const double line = fm.lineSpacing();
  MeansPlotLayout l;
  const double legendHeight = plot.arms.isEmpty() ? 0 : line + 4;
  l.legend = QRectF(area.left(), area.top(), area.width(), legendHeight);
  // The notes wrap in the area's width.
  double notesHeight = 0;
  for (const QString& p : notesOf(plot))
    notesHeight += fm.boundingRect(QRectF(0, 0, area.width(), 1e6), Qt::TextWordWrap, p).height();
  if (notesHeight > 0) notesHeight += 4;
  l.notes = QRectF(area.left(), area.bottom() - notesHeight, area.width(), notesHeight);
  // Room for the value labels on the left and the times under the frame.
  const double left = fm.horizontalAdvance(QStringLiteral("-000,0")) + 8;
  // Two lines below the frame: the times, then the axis title.
  const double below = 2 * line + 4;
  l.frame = QRectF(area.left() + left, l.legend.bottom() + line / 2, area.width() - left - 8,
                   l.notes.top() - l.legend.bottom() - line / 2 - below);
  // Many notes in a low area can leave less than nothing; paintMeansPlot then draws the notes
  // alone.
  if (l.frame.height() < 0) l.frame.setHeight(0);
  return l;
}

// The caller's pen sets the colour of the text and the frame, so it has to be chosen before the
// call. The painter's state is given back as it came on both ways out.
void paintMeansPlot(QPainter& p, const QRectF& area, const MeansPlot& plot) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(plotFont());
  const QFontMetricsF fm(p.font());
  const QColor ink = p.pen().color();
  const MeansPlotLayout l = meansPlotLayout(area, plot);

  p.setPen(ink);
  double y = l.notes.top() + 4;
  for (const QString& note : notesOf(plot)) {
    const QRectF r = fm.boundingRect(QRectF(0, 0, l.notes.width(), 1e6), Qt::TextWordWrap, note);
    p.drawText(QRectF(l.notes.left(), y, l.notes.width(), r.height()), Qt::TextWordWrap, note);
    y += r.height();
  }
  // The notes are already painted by now, so a plot without arms still tells its problems.
  if (plot.arms.isEmpty() || l.frame.height() < 20) {
    p.restore();
    return;
  }

  // Any arm of the plot must have at least one typed point, as the first one starts the search for
  // the extremes. The simulated means take part too, so the dashed lines stay inside the frame.
  double tLow = plot.arms.front().typed.front().x(), tHigh = tLow;
  double mLow = plot.arms.front().typed.front().y(), mHigh = mLow;
  for (const ArmMeans& a : plot.arms)
    for (const QList<QPointF>* points : {&a.typed, &a.simulated})
      for (const QPointF& q : *points) {
        tLow = std::min(tLow, q.x());
        tHigh = std::max(tHigh, q.x());
        mLow = std::min(mLow, q.y());
        mHigh = std::max(mHigh, q.y());
      }
  const Range t = padded(tLow, tHigh), m = padded(mLow, mHigh);
  const QRectF& f = l.frame;
  // From time and mean to the painter's coordinates, with y turned over because it grows
  // downwards. In a range of 3.94 to 5.06, the mean 4.5 gives 0.56 / 1.12 = 0.5, half the frame's
  // height above its bottom.
  auto at = [&](const QPointF& q) {
    return QPointF(f.left() + (q.x() - t.low) / (t.high - t.low) * f.width(),
                   f.bottom() - (q.y() - m.low) / (m.high - m.low) * f.height());
  };

  // The grid with the values and times along it.
  const double line = fm.lineSpacing();
  // As many values as fit with 1.8 lines each, but at least 3 asked for: a frame 180 high with
  // lines of 10 asks for 10.
  for (double v : ticks(m.low, m.high, std::max(3, int(f.height() / (1.8 * line))))) {
    const double y = at(QPointF(t.low, v)).y();
    p.setPen(kGrid);
    p.drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
    p.setPen(ink);
    p.drawText(QRectF(area.left(), y - line / 2, f.left() - area.left() - 4, line), Qt::AlignRight | Qt::AlignVCenter,
               number(v, plot.decimal));
  }
  const double widest = fm.horizontalAdvance(QStringLiteral("0000"));
  for (double v : ticks(t.low, t.high, std::max(2, int(f.width() / (widest + 16))))) {
    const double x = at(QPointF(v, m.low)).x();
    p.setPen(kGrid);
    p.drawLine(QPointF(x, f.top()), QPointF(x, f.bottom()));
    p.setPen(ink);
    p.drawText(QRectF(x - 40, f.bottom() + 2, 80, line), Qt::AlignHCenter | Qt::AlignTop, number(v, plot.decimal));
  }
  p.setPen(ink);
  p.setBrush(Qt::NoBrush);
  p.drawRect(f);
  p.drawText(QRectF(f.left(), f.bottom() + line + 2, f.width(), line), Qt::AlignHCenter | Qt::AlignTop,
             QStringLiteral("Tiempo de la visita"));

  // Each group's typed means, a line with a mark at each visit; its
  // simulated means dashed over them.
  for (const ArmMeans& a : plot.arms) {
    const QColor c = colourOf(a.group);
    QPainterPath typed;
    for (qsizetype i = 0; i < a.typed.size(); ++i)
      if (i == 0) typed.moveTo(at(a.typed[i]));
      else typed.lineTo(at(a.typed[i]));
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(typed);
    p.setBrush(c);
    for (const QPointF& q : a.typed) p.drawEllipse(at(q), 3, 3);
    // Without simulated means the group keeps its solid line only.
    if (a.simulated.isEmpty()) continue;
    QPainterPath simulated;
    for (qsizetype i = 0; i < a.simulated.size(); ++i)
      if (i == 0) simulated.moveTo(at(a.simulated[i]));
      else simulated.lineTo(at(a.simulated[i]));
    p.setPen(QPen(c, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(simulated);
  }

  // The legend: a short line in each group's colour, then the dashed fits.
  double x = l.legend.left() + 4;
  y = l.legend.top() + l.legend.height() / 2;
  // Draws one entry and moves x past it, so the order of the calls is the order from left to
  // right.
  auto entry = [&](const QPen& pen, const QString& text) {
    p.setPen(pen);
    p.drawLine(QPointF(x, y), QPointF(x + 16, y));
    x += 20;
    p.setPen(ink);
    const double w = fm.horizontalAdvance(text);
    p.drawText(QRectF(x, l.legend.top(), w + 2, l.legend.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += w + 12;
  };
  for (const ArmMeans& a : plot.arms) entry(QPen(colourOf(a.group), 2), QStringLiteral("Grupo %1").arg(a.group));
  if (anySimulated(plot)) entry(QPen(ink, 1.5, Qt::DashLine), QStringLiteral("simulada"));
  p.restore();
}

MeansPlotView::MeansPlotView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("graMedias"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setForegroundRole(QPalette::Text);
}

// The accessible description is rebuilt with each new plot, so what a screen reader says does not
// stay behind the picture.
void MeansPlotView::setPlot(MeansPlot plot) {
  plot_ = std::move(plot);
  // What the picture shows, for a reader of the screen.
  QStringList said;
  for (const ArmMeans& a : plot_.arms) {
    QStringList values;
    for (const QPointF& q : a.typed) values << number(q.y(), plot_.decimal);
    said << QStringLiteral("Grupo %1: %2").arg(a.group).arg(values.join(QStringLiteral("; ")));
  }
  setAccessibleDescription((said + plot_.problems).join(u'\n'));
  update();
}

QSize MeansPlotView::sizeHint() const { return {340, 230}; }
QSize MeansPlotView::minimumSizeHint() const { return {240, 170}; }

void MeansPlotView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // This pen is the ink that paintMeansPlot reads, so the text follows the palette, dark ones
  // included.
  p.setPen(palette().color(QPalette::Text));
  paintMeansPlot(p, QRectF(rect()).adjusted(4, 4, -4, -4), plot_);
}

}  // namespace simensayo::ui
