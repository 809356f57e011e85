#pragma once
// The simulator-interface window: the general model's parameters with their
// own start values, the general-model run, and "Scripts", which derives the
// model's slopes into output fields and writes the simulator's script files.

#include <QDialog>

#include "ui/form_controls.h"

namespace simensayo::ui {

class Form3 final : public QDialog {
 public:
  explicit Form3(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  void mSimularModelGeneral();
  void mPrepararScripts();
  void mReflejarModelMixte();

 private:
  FormControls controls_;
};

}  // namespace simensayo::ui
