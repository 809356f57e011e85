/*
 * Measures and paints a radio button whose caption wraps when the widget is narrower than its
 * one-line hint. heightForWidth and paintEvent share that threshold, so the reserved height and
 * the drawing agree. Once wrapped, the indicator, the lines and the focus frame are drawn
 * separately, with the indicator beside the first line.
 */
#include "ui/wrapping_option.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace simensayo::ui {
namespace {

constexpr int kWide = 1000;  // a caption width past any style's minimum

}  // namespace

WrappingOption::WrappingOption(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The style's answer for a very wide caption, less that caption: 1024 would mean 24 pixels beside
// the text.
int WrappingOption::chrome() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_RadioButton, &option, QSize(kWide, 0), this).width() - kWide;
}

// Left-aligned and, with no vertical flag, from the top, which is where paintEvent puts the
// indicator.
int WrappingOption::textFlags() const { return Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft; }

bool WrappingOption::fitsOnOneLine() const { return width() >= QRadioButton::sizeHint().width(); }

int WrappingOption::heightForWidth(int width) const {
  const QSize oneLine = QRadioButton::sizeHint();
  if (width >= oneLine.width()) return oneLine.height();
  // A width of 160 with 24 of chrome leaves 136 for the lines; at least 1 is kept.
  const int textWidth = std::max(1, width - chrome());
  const QRect text = fontMetrics().boundingRect(QRect(0, 0, textWidth, 1 << 20), textFlags(), this->text());
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style has the last word on the height, so it can allow for its indicator and margins as
  // well as the text.
  return style()->sizeFromContents(QStyle::CT_RadioButton, &option, QSize(textWidth, text.height()), this).height();
}

QSize WrappingOption::minimumSizeHint() const {
  int widest = 0;
  for (const QString& word : text().split(u' ', Qt::SkipEmptyParts))
    widest = std::max(widest, fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, word).width());
  // The longest word has to fit unbroken, with two pixels spare, but the one-line width is not
  // exceeded.
  const int width = std::min(chrome() + widest + 2, QRadioButton::sizeHint().width());
  return QSize(width, heightForWidth(width));
}

void WrappingOption::paintEvent(QPaintEvent* event) {
  if (fitsOnOneLine()) {
    QRadioButton::paintEvent(event);
    return;
  }
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // The indicator, centred on the first line.
  QStyleOptionButton indicator = option;
  indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
  indicator.rect.moveTop(std::max(0, (fontMetrics().height() - indicator.rect.height()) / 2));
  p.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

  const QRect text = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
  int flags = textFlags();
  if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
  // Only the left edge comes from the style. The lines take the rest of the width and the full
  // height, since the style's rectangle is not made for wrapped text.
  const QRect lines(text.x(), 0, std::max(1, width() - text.x()), height());
  style()->drawItemText(&p, lines, flags, palette(), isEnabled(), caption, QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The frame surrounds the text as wrapped, a pixel wider on each side, and is clipped to the
    // widget so that no edge falls outside.
    focus.rect = fontMetrics().boundingRect(lines, flags, caption).adjusted(-1, 0, 1, 0) & rect();
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

}  // namespace simensayo::ui
