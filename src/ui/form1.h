#pragma once
// The main window and the program's start: the viral-load example model with
// its parameters, the run that writes its data file, and the doors to the
// general-model, simulator-interface and trial-by-visits windows.

#include <QMainWindow>
#include <QPointer>

#include "ui/form_controls.h"

namespace simensayo::ui {

class Form2;
class Form3;
class FormVisitas;

class Form1 final : public QMainWindow {
 public:
  explicit Form1(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  // The viral-load example's run (Command2).
  void mEjecutarCargaViral();
  // The general-model and simulator-interface windows, modal. Each is made
  // once and keeps what was typed into it while the program runs.
  void mMostrarModelGeneral();
  void mMostrarSimulador();
  // The trial by visits, modal, made once as the others.
  void mMostrarEnsayoPorVisitas();
  void mFinalizar();
  // The other windows, once opened (tests); null before.
  Form2* form2() const;
  Form3* form3() const;
  FormVisitas* formVisitas() const;

 protected:
  // Enter in a field runs the example, as a dialog's default button would.
  void keyPressEvent(QKeyEvent* event) override;
  // Asks before unsaved changes of any window are lost.
  void closeEvent(QCloseEvent* event) override;

 private:
  FormControls controls_;
  QPointer<Form2> form2_;
  QPointer<Form3> form3_;
  QPointer<FormVisitas> formVisitas_;
};

}  // namespace simensayo::ui
