/*
 * Arranges items in rows that wrap at the right edge. Measuring and placing share one routine,
 * arrange: heightForWidth runs it without moving anything and setGeometry runs it to place the
 * items, so the height promised and the height used agree. Items and the extra space before each
 * are kept in two lists that must stay in step, index by index. Items that are empty, such as
 * hidden widgets, take neither width nor spacing.
 */
#include "ui/flow_layout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace simensayo::ui {
namespace {

// The preferred height can be below the item's minimum, which wins.
int itemHeight(const QLayoutItem* item, int width) {
  const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
  return std::max(h, item->minimumSize().height());
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
  if (!parent) setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and QLayout does not delete them for it. A widget's item goes without
// its widget, which belongs to its parent.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// addChildLayout makes this layout the group's parent; addItem then lists the group as one item,
// so it wraps whole.
void FlowLayout::addLayout(QLayout* group) {
  addChildLayout(group);
  addItem(group);
}

// Calls add up until the next item takes the sum; with no item after them they have no effect.
void FlowLayout::addSpacing(int pixels) { pendingSpace_ += pixels; }

void FlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  spaceBefore_.append(pendingSpace_);
  pendingSpace_ = 0;
  invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// Both lists lose the same index, and the item passes to the caller, who must delete it.
QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  spaceBefore_.removeAt(index);
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

// A nested layout has a layout as its parent, not a widget, and takes that one's spacing, with an
// unset (negative) one counted as 0.
int FlowLayout::space(int fixed, QStyle::PixelMetric metric) const {
  if (fixed >= 0) return fixed;
  if (auto* w = qobject_cast<QWidget*>(parent())) return w->style()->pixelMetric(metric, nullptr, w);
  if (auto* l = qobject_cast<QLayout*>(parent())) return std::max(l->spacing(), 0);
  return 6;
}

int FlowLayout::horizontalSpace() const { return space(horizontalSpacing_, QStyle::PM_LayoutHorizontalSpacing); }
int FlowLayout::verticalSpace() const { return space(verticalSpacing_, QStyle::PM_LayoutVerticalSpacing); }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const {
  int width = 0, height = 0;
  bool first = true;
  for (qsizetype i = 0; i < items_.size(); ++i) {
    if (items_[i]->isEmpty()) continue;
    const QSize hint = items_[i]->sizeHint();
    // Widths of 100 and 50, a spacing of 16 and 8 extra before the second give 174.
    if (!first) width += horizontalSpace() + spaceBefore_[i];
    first = false;
    width += hint.width();
    height = std::max(height, itemHeight(items_[i], hint.width()));
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// The largest width and the largest height, not sums, because each item can have a row to itself.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  const int room = std::max(area.width(), 0);
  struct Entry {
    QLayoutItem* item;
    int least, wanted;  // widths: the minimum and the preferred, within the row
    int space;          // before it, within the row
  };
  auto entryOf = [&](qsizetype i) {
    QLayoutItem* item = items_[i];
    // Capped at the room, so an item wider than the row is squeezed into it rather than passing
    // the edge.
    const int least = std::min(item->minimumSize().width(), room);
    const int wanted = std::max(std::min(item->sizeHint().width(), room), least);
    return Entry{item, least, wanted, horizontalSpace() + spaceBefore_[i]};
  };

  int y = area.y();
  bool firstRow = true;
  QList<Entry> row;
  int rowWidth = 0;  // of the row so far, at the widths that decide the wrapping
  auto endRow = [&] {
    if (row.isEmpty()) return;
    row.first().space = 0;
    // The widths: the preferred ones, or narrowed in proportion to what each
    // can give up where they do not fit.
    QList<int> widths;
    int least = 0, wanted = 0, spaces = 0;
    for (const Entry& e : row) {
      least += e.least;
      wanted += e.wanted;
      spaces += e.space;
    }
    const int extra = room - spaces - least;
    for (const Entry& e : row) {
      // Room 300, spacing 12, minimums 100 and 100, preferred 200 and 150: extra is 88 of the 150
      // wished for, so the widths are 158 and 129. Rounding down keeps the row within the room;
      // the test for equal sums avoids dividing by zero.
      if (!shrink_ || wanted - least <= extra || wanted == least) widths.append(e.wanted);
      else widths.append(e.least + int(qint64(e.wanted - e.least) * std::max(extra, 0) / (wanted - least)));
    }
    int height = 0;
    for (qsizetype k = 0; k < row.size(); ++k) height = std::max(height, itemHeight(row[k].item, widths[k]));
    if (!firstRow) y += verticalSpace();
    firstRow = false;
    if (apply) {
      int x = area.x();
      for (qsizetype k = 0; k < row.size(); ++k) {
        x += row[k].space;
        const int h = itemHeight(row[k].item, widths[k]);
        int top = y;
        if (rowAlignment_ & Qt::AlignVCenter) top += (height - h) / 2;
        else if (rowAlignment_ & Qt::AlignBottom) top += height - h;
        row[k].item->setGeometry(QRect(x, top, widths[k], h));
        x += widths[k];
      }
    }
    y += height;
    row.clear();
    rowWidth = 0;
  };
  for (qsizetype i = 0; i < items_.size(); ++i) {
    if (items_[i]->isEmpty()) continue;
    Entry e = entryOf(i);
    const int measure = shrink_ ? e.least : e.wanted;
    // Room 300, spacing 10, widths 150, 100 and 80: the second reaches 260, the third would reach
    // 350 and starts a row. An item never wraps from an empty row, however wide.
    if (!row.isEmpty() && rowWidth + e.space + measure > room) endRow();
    rowWidth += (row.isEmpty() ? 0 : e.space) + measure;
    row.append(e);
  }
  // The last row has no item after it to close it; with no items this does nothing.
  endRow();
  // y started below the top margin, so that margin is already counted: margins of 5, two rows of
  // 20 and a spacing of 6 give 56.
  return y - rect.y() + m.bottom();
}

QHBoxLayout* together(QWidget* first, QWidget* second) {
  auto* l = new QHBoxLayout;
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(first);
  l->addWidget(second);
  return l;
}

}  // namespace simensayo::ui
