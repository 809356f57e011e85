#pragma once
// A push button whose caption takes as many lines as its width needs, so
// that a long command ("Simular normales multivariantes y escribir fichero")
// lets its column be narrow on a small screen. Wide enough, it is an ordinary
// one-line button.

#include <QPushButton>

namespace simensayo::ui {

class WrappingButton final : public QPushButton {
 public:
  explicit WrappingButton(const QString& caption, QWidget* parent = nullptr);

  // As wide as the longest word of the caption, with the icon.
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintCaption(QPaintEvent* event);
  // The button's frame and padding around its contents.
  QSize chrome() const;
  int iconRoom() const;
  int textFlags() const;
  bool fitsOnOneLine() const;
};

}  // namespace simensayo::ui
