#pragma once
// The general-model window: the model's parameters, the run that writes the
// general-model data file, the power study of the design, and "FIN". Every
// opening starts from the defaults.

#include <QDialog>
#include <QPointer>

#include "ui/curve_window.h"
#include "ui/form_controls.h"
#include "ui/power_window.h"

namespace simensayo::ui {

class Form2 final : public QDialog {
 public:
  explicit Form2(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  void mSimularModelGeneral();
  void mReflejarModelMixte();
  void mEstimarPotencia();
  void mCurvaPotencia();
  // The result of the last power study; null before one.
  PowerWindow* powerWindow() const { return powerWindow_; }

 private:
  FormControls controls_;
  QPointer<PowerWindow> powerWindow_;
  QPointer<CurveWindow> curveWindow_;
};

}  // namespace simensayo::ui
