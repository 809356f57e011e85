#pragma once
// An option button (or a check box) whose caption takes as many lines as its
// width needs, so that a long choice ("Pendientes aleatorias (intercepto y
// pendiente por paciente)") lets its column be narrow. Wide enough, it is an
// ordinary one-line button.

#include <QCheckBox>
#include <QRadioButton>

namespace simensayo::ui {

template <class Button>
class Wrapping final : public Button {
 public:
  explicit Wrapping(const QString& caption, QWidget* parent = nullptr);

  // As wide as the longest word of the caption, with the indicator.
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole button, every line of its caption included.
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

 private:
  // The indicator, its spacing and the style's margins beside the caption.
  int chrome() const;
  int textFlags() const;
  bool fitsOnOneLine() const;
};

using WrappingOption = Wrapping<QRadioButton>;
using WrappingCheck = Wrapping<QCheckBox>;

extern template class Wrapping<QRadioButton>;
extern template class Wrapping<QCheckBox>;

}  // namespace simensayo::ui
