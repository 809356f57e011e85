/*
 * Gives radio buttons and check boxes a caption that wraps when the width is below the ordinary
 * size hint. One template serves both, with Elements choosing the style constants at compile time.
 * The size methods measure the caption beside the indicator, and paintEvent draws indicator, text
 * and focus itself only when the one-line form does not fit.
 */
#include "ui/wrapping_option.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <type_traits>

namespace simensayo::ui {
namespace {

constexpr int kWide = 1000;  // a caption width past any style's minimum

// The style's elements of each kind of button.
template <class Button>
struct Elements {
  // Any Button other than QCheckBox takes the radio button's elements.
  static constexpr bool kCheck = std::is_same_v<Button, QCheckBox>;
  static constexpr QStyle::ContentsType kContents = kCheck ? QStyle::CT_CheckBox : QStyle::CT_RadioButton;
  static constexpr QStyle::SubElement kIndicator =
      kCheck ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator;
  static constexpr QStyle::SubElement kCaption = kCheck ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
  static constexpr QStyle::PrimitiveElement kPrimitive =
      kCheck ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton;
};

}  // namespace

template <class Button>
Wrapping<Button>::Wrapping(const QString& caption, QWidget* parent) : Button(caption, parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  // The base class depends on Button, so its members are found only through this-> or Button::.
  this->setSizePolicy(policy);
}

template <class Button>
int Wrapping<Button>::chrome() const {
  QStyleOptionButton option;
  this->initStyleOption(&option);
  // What the style adds beside the caption: 1025 for a content of 1000 gives 25.
  return this->style()->sizeFromContents(Elements<Button>::kContents, &option, QSize(kWide, 0), this).width() - kWide;
}

template <class Button>
int Wrapping<Button>::textFlags() const {
  return Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft;
}

template <class Button>
bool Wrapping<Button>::fitsOnOneLine() const {
  return this->width() >= Button::sizeHint().width();
}

template <class Button>
int Wrapping<Button>::heightForWidth(int width) const {
  const QSize oneLine = Button::sizeHint();
  // The same threshold as fitsOnOneLine, so the height reserved and the form painted agree.
  if (width >= oneLine.width()) return oneLine.height();
  const int textWidth = std::max(1, width - chrome());
  const QRect text = this->fontMetrics().boundingRect(QRect(0, 0, textWidth, 1 << 20), textFlags(), this->text());
  QStyleOptionButton option;
  this->initStyleOption(&option);
  // Asking the style again, with the wrapped height, lets it add its margins and allow for the
  // indicator.
  return this->style()
      ->sizeFromContents(Elements<Button>::kContents, &option, QSize(textWidth, text.height()), this)
      .height();
}

template <class Button>
QSize Wrapping<Button>::minimumSizeHint() const {
  int widest = 0;
  for (const QString& word : this->text().split(u' ', Qt::SkipEmptyParts))
    widest = std::max(widest, this->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, word).width());
  // Two spare pixels beside the longest word, but never wider than the one-line button.
  const int width = std::min(chrome() + widest + 2, Button::sizeHint().width());
  return QSize(width, heightForWidth(width));
}

template <class Button>
void Wrapping<Button>::paintEvent(QPaintEvent* event) {
  if (fitsOnOneLine()) {
    Button::paintEvent(event);
    return;
  }
  QStylePainter p(this);
  QStyleOptionButton option;
  this->initStyleOption(&option);
  const QString caption = option.text;
  QStyle* style = this->style();
  // The indicator, centred on the first line.
  QStyleOptionButton indicator = option;
  indicator.rect = style->subElementRect(Elements<Button>::kIndicator, &option, this);
  // A 14-pixel indicator in a 20-pixel line starts at 3; one taller than the line starts at 0.
  indicator.rect.moveTop(std::max(0, (this->fontMetrics().height() - indicator.rect.height()) / 2));
  p.drawPrimitive(Elements<Button>::kPrimitive, indicator);

  const QRect text = style->subElementRect(Elements<Button>::kCaption, &option, this);
  int flags = textFlags();
  if (!style->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
  // Only the left edge comes from the style; the lines start at the top, level with the indicator.
  const QRect lines(text.x(), 0, std::max(1, this->width() - text.x()), this->height());
  style->drawItemText(&p, lines, flags, this->palette(), this->isEnabled(), caption, QPalette::WindowText);
  if (this->hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // Measured with the flags used for drawing, so the frame hugs the lines, and clipped to the
    // widget.
    focus.rect = this->fontMetrics().boundingRect(lines, flags, caption).adjusted(-1, 0, 1, 0) & this->rect();
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

// The header declares these two extern and the bodies are only here, so another Button type needs
// its own line.
template class Wrapping<QRadioButton>;
template class Wrapping<QCheckBox>;

}  // namespace simensayo::ui
