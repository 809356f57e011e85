#pragma once
// A layout that puts its items side by side, left to right, and goes on in a
// new row where the next item would pass the right edge: the windows' rows of
// captions and fields, and their columns of frames, take the width there is
// and wrap where a small screen has less, rather than scroll sideways.

#include <QHBoxLayout>
#include <QLayout>
#include <QList>
#include <QStyle>

namespace simensayo::ui {

class FlowLayout final : public QLayout {
 public:
  // Spacing between items in a row and between rows (-1: the style's).
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = -1, int verticalSpacing = -1);
  ~FlowLayout() override;

  // A group of items that stays together in one row, such as a caption and
  // its field. The layout takes it over.
  void addLayout(QLayout* group);
  // Space before the next item, unless the item starts a row.
  void addSpacing(int pixels);

  // How the items of a row stand against its height (the default: centred).
  void setRowAlignment(Qt::Alignment alignment) { rowAlignment_ = alignment; }
  // Items narrow towards their minimum widths before the row wraps (columns
  // whose long captions take more lines); by default a row wraps as soon as
  // its items no longer fit at their preferred widths.
  void setShrinkBeforeWrapping(bool shrink) { shrink_ = shrink; }

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Every item in one row.
  QSize sizeHint() const override;
  // The widest item alone.
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // The spacing given, or else the style's (or the parent layout's).
  int space(int fixed, QStyle::PixelMetric metric) const;
  int horizontalSpace() const;
  int verticalSpace() const;
  // Lays the items out in rect (or only measures); returns the height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  QList<int> spaceBefore_;  // extra space before each item, 0 at a row's start
  int pendingSpace_ = 0;
  int horizontalSpacing_, verticalSpacing_;
  Qt::Alignment rowAlignment_ = Qt::AlignVCenter;
  bool shrink_ = false;
};

// Two widgets side by side with nothing between them but the spacing: a
// caption and its field, which a flow row keeps together.
QHBoxLayout* together(QWidget* first, QWidget* second);

}  // namespace simensayo::ui
