/*
 * Lets a push button be narrower than its caption: below the ordinary size hint the text wraps and
 * the height grows. A layout gets its sizes from minimumSizeHint and heightForWidth, which measure
 * the caption in the room left by the style's frame and the icon. Painting takes the same one-line
 * threshold, leaves wide buttons to QPushButton and otherwise draws frame, icon and text
 * separately.
 */
#include "ui/wrapping_button.h"

#include <QPen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace simensayo::ui {
namespace {

constexpr int kIconGap = 4;
constexpr int kWide = 1000;  // a content width past any style's minimum button width

}  // namespace

WrappingButton::WrappingButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  // A layout may shrink a Preferred width below sizeHint, down to minimumSizeHint; the height must
  // then follow the width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize WrappingButton::chrome() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  // Probing with a wide content keeps a style's minimum button width out of the difference: an
  // outer width of 1016 gives 16.
  const QSize outer = style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(kWide, 0), this);
  return QSize(outer.width() - kWide, outer.height());
}

int WrappingButton::iconRoom() const { return icon().isNull() ? 0 : iconSize().width() + kIconGap; }

int WrappingButton::textFlags() const { return Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignCenter; }

bool WrappingButton::fitsOnOneLine() const { return width() >= QPushButton::sizeHint().width(); }

int WrappingButton::heightForWidth(int width) const {
  const QSize oneLine = QPushButton::sizeHint();
  if (width >= oneLine.width()) return std::max(oneLine.height(), minimumHeight());
  // With a width of 120, a chrome of 16 and a 16-pixel icon, the text gets 120 - 16 - 20 = 84. The
  // box is tall enough not to limit the lines.
  const int textWidth = std::max(1, width - chrome().width() - iconRoom());
  const QRect text = fontMetrics().boundingRect(QRect(0, 0, textWidth, 1 << 20), textFlags(), this->text());
  const int contents = std::max(text.height(), icon().isNull() ? 0 : iconSize().height());
  QStyleOptionButton option;
  initStyleOption(&option);
  const int height =
      style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(textWidth + iconRoom(), contents), this).height();
  return std::max(height, minimumHeight());
}

QSize WrappingButton::minimumSizeHint() const {
  int widest = 0;
  for (const QString& word : text().split(u' ', Qt::SkipEmptyParts))
    widest = std::max(widest, fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, word).width());
  // The cap keeps a one-word caption from asking for more than the ordinary button does.
  const int width = std::min(chrome().width() + iconRoom() + widest + 2, QPushButton::sizeHint().width());
  return QSize(width, heightForWidth(width));
}

void WrappingButton::paintEvent(QPaintEvent* event) {
  paintCaption(event);
  // The focus in plain sight, on the default button as on any other: some
  // styles draw it so faintly over the default button's frame that it is lost.
  if (hasFocus()) {
    // The painter of paintCaption is gone by now; two cannot be active on one widget.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // Half the stroke falls outside its path, so the inset keeps it within the style's rectangle.
    p.drawRoundedRect(QRectF(inside).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
  }
}

void WrappingButton::paintCaption(QPaintEvent* event) {
  if (fitsOnOneLine()) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  const QIcon picture = option.icon;
  // Emptied after copying, or the style would draw its one-line caption under the wrapped one.
  option.text.clear();
  option.icon = QIcon();
  p.drawControl(QStyle::CE_PushButton, option);  // the frame, the bevel and the focus

  QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  if (option.state & (QStyle::State_Sunken | QStyle::State_On))
    contents.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  int flags = textFlags();
  if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
  const QRect bounds =
      fontMetrics().boundingRect(QRect(0, 0, std::max(1, contents.width() - iconRoom()), 1 << 20), flags, caption);
  // The icon and the lines as one block, centred.
  const int left = contents.x() + std::max(0, (contents.width() - iconRoom() - bounds.width()) / 2);
  if (!picture.isNull()) {
    const QRect iconRect(left, contents.center().y() - iconSize().height() / 2, iconSize().width(),
                         iconSize().height());
    picture.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  }
  const QRect textRect(left + iconRoom(), contents.y(), bounds.width(), contents.height());
  style()->drawItemText(&p, textRect, flags, palette(), isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace simensayo::ui
