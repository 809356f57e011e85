#pragma once
// The general-model window: the model's parameters, the run that writes the
// general-model data file, and "FIN". Every opening starts from the defaults.

#include <QDialog>

#include "ui/form_controls.h"

namespace simensayo::ui {

class Form2 final : public QDialog {
 public:
  explicit Form2(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  void mSimularModelGeneral();
  void mReflejarModelMixte();

 private:
  FormControls controls_;
};

}  // namespace simensayo::ui
