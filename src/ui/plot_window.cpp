/*
 * Draws a trial's data with plain painter calls and shows it, or any supplied painting function,
 * in a scrolling window with save buttons. Screen, PNG and SVG all pass through PlotWindow::paint,
 * which takes the supplied painting when one is set and the stored trial plot otherwise. A saved
 * picture is therefore drawn afresh at 1200 x 800 and is not a copy of the screen. The function
 * that asks for the path to save to is shared by all the windows of the process.
 */
#include "ui/plot_window.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/appearance.h"

namespace simensayo::ui {
namespace {

// Built on first use; while it holds no function, save() falls back on the file dialog.
PlotWindow::SavePathChooser& savePathChooser() {
  static PlotWindow::SavePathChooser chooser;
  return chooser;
}

// Six colours that repeat: group 7 gives (7 - 1) % 6 = 0, the colour of group 1. Groups below 1
// are taken as 1, so that the index cannot be negative.
QColor groupColour(int group) {
  static const QColor colours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                   QColor(0x94, 0x67, 0xbd), QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b)};
  return colours[(std::max(group, 1) - 1) % 6];
}

// QString::number writes a point whatever the locale, so replacing it is enough. Six significant
// digits: very large or small values turn to exponents.
QString tickText(double v, char16_t decimal) { return QString::number(v, 'g', 6).replace(u'.', QChar(decimal)); }

// A small cross centred on a point.
void drawCross(QPainter& p, const QPointF& at) {
  constexpr double r = 3.5;
  p.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
  p.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
}

}  // namespace

// Rounds span / count up to a round step, so the ticks come out at about count or fewer. For a
// span of 37 and a count of 8, raw is 4.625 and power 1, so the step is 5.
double tickStep(double span, int count) {
  // Written as a negation so that NaN also ends here, along with zero and negative spans.
  if (!(span > 0)) return 1;
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // In exact arithmetic raw is below 10 * power and the loop has returned; this covers rounding in
  // the logarithm or the power.
  return 10 * power;
}

// Finds the limits of the data first, since the mapping, the ticks and all that is drawn later
// depend on them, then paints from back to front. The painter's state is saved here and must be
// restored on both ways out.
void paintTrialPlot(QPainter& p, const QRectF& area, const TrialPlot& plot, const QString& title) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(area, Qt::white);
  QFont font = baseFont(9);
  p.setFont(font);
  const QFontMetricsF fm(font);
  p.setPen(Qt::black);
  QFont bold = font;
  bold.setBold(true);
  p.setFont(bold);
  p.drawText(QRectF(area.left(), area.top() + 4, area.width(), fm.height() + 4), Qt::AlignHCenter, title);
  p.setFont(font);
  // With a problem only the title and its text are shown, and nothing else of the plot is read.
  if (!plot.problem.isEmpty()) {
    p.drawText(area, Qt::AlignCenter, plot.problem);
    p.restore();
    return;
  }

  // The limits start inverted, so the first point sets all four. If no point comes, x0 stays above
  // x1, which is how an empty plot is recognised below.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  auto include = [&](const QPointF& q) {
    x0 = std::min(x0, q.x());
    x1 = std::max(x1, q.x());
    y0 = std::min(y0, q.y());
    y1 = std::max(y1, q.y());
  };
  for (const PatientTrajectory& t : plot.patients)
    for (const auto& piece : t.pieces)
      for (const QPointF& q : piece) include(q);
  // Expected means count towards the limits too, or the dashed line could run out of the frame.
  for (const GroupMeans& g : plot.groups) {
    for (const QPointF& q : g.observed) include(q);
    for (const QPointF& q : g.expected) include(q);
  }
  if (x0 > x1) {
    x0 = 0;
    x1 = 1;
    y0 = 0;
    y1 = 1;
  }
  // A single time, say 4, becomes the range 3.5 to 4.5; without it at() would divide by zero. The
  // values get the same treatment.
  if (x1 - x0 < 1e-12) {
    x0 -= 0.5;
    x1 += 0.5;
  }
  if (y1 - y0 < 1e-12) {
    y0 -= 0.5;
    y1 += 0.5;
  }
  // Only the values get a margin: 0 to 100 becomes -5 to 105. The first and last times lie on the
  // frame's sides.
  const double yPad = (y1 - y0) * 0.05;
  y0 -= yPad;
  y1 += yPad;

  // The frame stops 16 + legendWidth short of the area's right edge and a caption starts 42 after
  // the frame, so one as wide as this sample ends 14 before the edge.
  const double legendWidth = fm.horizontalAdvance(QStringLiteral("Grupo 5: media esperada")) + 40;
  const QRectF frame(area.left() + fm.horizontalAdvance(QStringLiteral("-00000,0")) + 16,
                     area.top() + fm.height() * 2 + 12,
                     area.width() - fm.horizontalAdvance(QStringLiteral("-00000,0")) - 32 - legendWidth,
                     area.height() - fm.height() * 4 - 28);
  // From data to painter coordinates; the value is subtracted from the bottom because the
  // painter's y grows downwards.
  auto at = [&](const QPointF& q) {
    return QPointF(frame.left() + (q.x() - x0) / (x1 - x0) * frame.width(),
                   frame.bottom() - (q.y() - y0) / (y1 - y0) * frame.height());
  };

  // Axes and ticks.
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(frame);
  const double xs = tickStep(x1 - x0, 8), ys = tickStep(y1 - y0, 6);
  // Starts at the first multiple of the step inside the range. The small tolerance keeps a last
  // tick that the repeated sums have pushed slightly past x1. For values from -5 to 105 the step
  // is 20, with ticks from 0 to 100.
  for (double x = std::ceil(x0 / xs) * xs; x <= x1 + xs * 1e-9; x += xs) {
    const QPointF a = at({x, y0});
    p.drawLine(a, a + QPointF(0, 4));
    p.drawText(QRectF(a.x() - 40, a.y() + 6, 80, fm.height()), Qt::AlignHCenter, tickText(x, plot.decimal));
  }
  for (double y = std::ceil(y0 / ys) * ys; y <= y1 + ys * 1e-9; y += ys) {
    const QPointF a = at({x0, y});
    p.drawLine(a, a - QPointF(4, 0));
    // Added steps can leave a tiny remainder where zero belongs; it is written as plain 0.
    p.drawText(QRectF(area.left(), a.y() - fm.height() / 2, a.x() - area.left() - 6, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, tickText(std::abs(y) < ys * 1e-9 ? 0 : y, plot.decimal));
  }
  p.drawText(QRectF(frame.left(), frame.bottom() + fm.height() + 8, frame.width(), fm.height()), Qt::AlignHCenter,
             QStringLiteral("Tiempo"));
  p.drawText(QRectF(frame.left(), frame.top() - fm.height() - 4, frame.width(), fm.height()), Qt::AlignLeft,
             plot.valueName);

  // Trajectories, thin and light, then the means over them.
  p.save();
  // Keeps thick lines and markers inside the frame. The inner save and restore end the clipping
  // before the legend, which lies outside it.
  p.setClipRect(frame);
  for (const PatientTrajectory& t : plot.patients) {
    QColor c = groupColour(t.group);
    c.setAlpha(70);
    p.setPen(QPen(c, 1));
    for (const auto& piece : t.pieces) {
      // A piece with one point has no segment to draw, so it shows as a dot.
      if (piece.size() == 1) p.drawEllipse(at(piece[0]), 1.5, 1.5);
      for (qsizetype i = 1; i < piece.size(); ++i) p.drawLine(at(piece[i - 1]), at(piece[i]));
    }
  }
  // Where patients left: a cross on their last value.
  bool anyLeft = false;
  // A loop of its own, so that no later patient's line covers a cross.
  for (const PatientTrajectory& t : plot.patients) {
    if (!t.left) continue;
    anyLeft = true;
    QColor c = groupColour(t.group);
    c.setAlpha(170);
    p.setPen(QPen(c, 1.2));
    drawCross(p, at(*t.left));
  }
  // Expected before observed, so that the solid line stays visible where the two coincide.
  for (const GroupMeans& g : plot.groups) {
    const QColor c = groupColour(g.group);
    p.setPen(QPen(c.darker(130), 1.5, Qt::DashLine));
    for (qsizetype i = 1; i < g.expected.size(); ++i) p.drawLine(at(g.expected[i - 1]), at(g.expected[i]));
    p.setPen(QPen(c, 2.5));
    for (qsizetype i = 1; i < g.observed.size(); ++i) p.drawLine(at(g.observed[i - 1]), at(g.observed[i]));
    p.setBrush(c);
    for (const QPointF& q : g.observed) p.drawEllipse(at(q), 3, 3);
    p.setBrush(Qt::NoBrush);
  }
  p.restore();

  // Legend.
  double ly = frame.top();
  const double lx = frame.right() + 14;
  for (const GroupMeans& g : plot.groups) {
    const QColor c = groupColour(g.group);
    p.setPen(QPen(c, 2.5));
    p.drawLine(QPointF(lx, ly + fm.height() / 2), QPointF(lx + 22, ly + fm.height() / 2));
    p.setPen(Qt::black);
    p.drawText(QPointF(lx + 28, ly + fm.ascent()), QStringLiteral("Grupo %1: media observada").arg(g.group));
    ly += fm.height() + 2;
    if (!g.expected.isEmpty()) {
      p.setPen(QPen(c.darker(130), 1.5, Qt::DashLine));
      p.drawLine(QPointF(lx, ly + fm.height() / 2), QPointF(lx + 22, ly + fm.height() / 2));
      p.setPen(Qt::black);
      p.drawText(QPointF(lx + 28, ly + fm.ascent()), QStringLiteral("Grupo %1: media esperada").arg(g.group));
      ly += fm.height() + 2;
    }
    ly += 4;
  }
  // This entry appears only if some cross was drawn.
  if (anyLeft) {
    p.setPen(QPen(Qt::black, 1.2));
    drawCross(p, QPointF(lx + 11, ly + fm.height() / 2));
    p.drawText(QPointF(lx + 28, ly + fm.ascent()), QStringLiteral("Abandono: último valor"));
  }
  QString note = QStringLiteral("Réplica 1: %1 pacientes, %2 líneas").arg(plot.patientsRead).arg(plot.linesRead);
  // Counts the patients kept in the plot, which may differ from patientsRead in the same note.
  if (plot.sampled) note += QStringLiteral("; trayectorias de los %1 primeros pacientes").arg(plot.patients.size());
  p.setPen(Qt::darkGray);
  p.drawText(QRectF(area.left() + 8, area.bottom() - fm.height() - 4, area.width() - 16, fm.height()), Qt::AlignLeft,
             note);
  p.restore();
}

bool savePaintingPng(const Painting& painting, const QString& path) {
  QImage image(1200, 800, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&image);
    painting(p, QRectF(0, 0, image.width(), image.height()));
  }
  return image.save(path, "PNG");
}

bool savePaintingSvg(const Painting& painting, const QString& title, const QString& path) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(1200, 800));
  // A view box equal to the size makes one painter unit one SVG unit. Beginning the painter below
  // opens the file and fails if that is impossible.
  svg.setViewBox(QRect(0, 0, 1200, 800));
  svg.setTitle(title);
  QPainter p;
  if (!p.begin(&svg)) return false;
  painting(p, QRectF(0, 0, 1200, 800));
  return p.end();
}

bool savePlotPng(const TrialPlot& plot, const QString& title, const QString& path) {
  return savePaintingPng([&](QPainter& p, const QRectF& a) { paintTrialPlot(p, a, plot, title); }, path);
}

bool savePlotSvg(const TrialPlot& plot, const QString& title, const QString& path) {
  return savePaintingSvg([&](QPainter& p, const QRectF& a) { paintTrialPlot(p, a, plot, title); }, title, path);
}

// Keeps no picture of its own: each repaint asks the owner, so after a change of plot an update()
// is enough.
class PlotWindow::Canvas final : public QWidget {
 public:
  explicit Canvas(PlotWindow& owner) : owner_(owner) { setMinimumSize(480, 320); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    owner_.paint(p, rect());
  }

 private:
  PlotWindow& owner_;
};

// Qt::Window makes it a separate window even with a parent, which still owns it.
PlotWindow::PlotWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmGrafico"));
  setWindowTitle(QStringLiteral("Datos simulados: réplica 1"));
  setWindowIcon(programIcon());
  setFont(baseFont());
  auto* layout = new QVBoxLayout(this);
  canvas_ = new Canvas(*this);
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("areaGrafico"));
  area->setFrameShape(QFrame::NoFrame);
  // The canvas grows with the window; scroll bars come only when the view is smaller than the
  // canvas's minimum size.
  area->setWidgetResizable(true);
  area->setWidget(canvas_);
  layout->addWidget(area, 1);
  auto* buttons = new QHBoxLayout;
  saved_ = new QLabel;
  saved_->setObjectName(QStringLiteral("lblGuardado"));
  buttons->addWidget(saved_, 1);
  auto* png = new QPushButton(QStringLiteral("Guardar PNG…"));
  png->setObjectName(QStringLiteral("cmdGuardarPng"));
  auto* svg = new QPushButton(QStringLiteral("Guardar SVG…"));
  svg->setObjectName(QStringLiteral("cmdGuardarSvg"));
  buttons->addWidget(png);
  buttons->addWidget(svg);
  layout->addLayout(buttons);
  connect(png, &QPushButton::clicked, this, [this] { save(false); });
  connect(svg, &QPushButton::clicked, this, [this] { save(true); });
  resize(900, 600);
}

void PlotWindow::paint(QPainter& p, const QRectF& area) const {
  if (painting_) painting_(p, area);
  else paintTrialPlot(p, area, plot_, title_);
}

// plot_ is left alone, so plot() goes on returning the last data plot. The message about a saved
// file is cleared because it spoke of the previous picture.
void PlotWindow::showPainting(Painting painting, const QString& title) {
  painting_ = std::move(painting);
  title_ = title;
  saved_->clear();
  canvas_->update();
}

void PlotWindow::showPlot(TrialPlot plot, const QString& title) {
  // Without this, paint() would keep drawing the earlier painting instead of the new plot.
  painting_ = nullptr;
  plot_ = std::move(plot);
  title_ = title;
  saved_->clear();
  canvas_->update();
}

void PlotWindow::setMinimumCanvasHeight(int height) { canvas_->setMinimumHeight(std::max(height, 320)); }

void PlotWindow::setSavePathChooser(SavePathChooser chooser) { savePathChooser() = std::move(chooser); }

// Only the last extension goes: "a/b.v2.csv" gives "a/b.v2". An empty path withdraws the proposal.
void PlotWindow::setSaveName(const QString& path) {
  const QFileInfo file(path);
  saveName_ = path.isEmpty() ? QString() : file.dir().filePath(file.completeBaseName());
}

// An empty path, as from a cancelled dialog, leaves everything as it was, the last message
// included.
void PlotWindow::save(bool svg) {
  auto suffixOf = [](bool vector) { return vector ? QStringLiteral(".svg") : QStringLiteral(".png"); };
  const QString filter = svg ? QStringLiteral("SVG (*.svg)") : QStringLiteral("PNG (*.png)");
  QString path = savePathChooser() ? savePathChooser()(this, filter)
                                   : QFileDialog::getSaveFileName(
                                         this, QStringLiteral("Guardar gráfico"),
                                         saveName_.isEmpty() ? QString() : saveName_ + suffixOf(svg), filter);
  if (path.isEmpty()) return;
  const QString suffix = suffixOf(svg);
  // "figura" becomes "figura.png" and "figura.PNG" stays, but "figura.svg" saved as PNG becomes
  // "figura.svg.png".
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  const Painting painting = [this](QPainter& p, const QRectF& a) { paint(p, a); };
  const bool ok = svg ? savePaintingSvg(painting, title_, path) : savePaintingPng(painting, path);
  saved_->setText(ok ? QStringLiteral("Guardado %1").arg(path)
                     : QStringLiteral("No se ha podido guardar %1").arg(path));
}

}  // namespace simensayo::ui
