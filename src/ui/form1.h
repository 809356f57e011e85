#pragma once
// The main window and the program's start: the viral-load example model with
// its parameters, the run that writes its data file, and the doors to the
// general-model and simulator-interface windows.

#include <QMainWindow>

#include "ui/form_controls.h"

namespace simensayo::ui {

class Form1 final : public QMainWindow {
 public:
  explicit Form1(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  void mSimularNormals();
  void mMostrarModelGeneral();
  void mMostrarSimulador();
  void mFinalizar();

 private:
  FormControls controls_;
};

}  // namespace simensayo::ui
