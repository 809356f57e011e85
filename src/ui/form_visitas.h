#pragma once
// The trial by visits ("Ensayo por visitas (modelo marginal)"): the design as
// a protocol states it (the means of each group at each visit, the SDs, the
// correlation between visits, the dropout by the last visit), the run that
// writes its data file, and a plot of the typed means. Its controls are the
// core's table (marginal_model/window_controls.h); a control of the table
// that the window does not place by name is still made, under "Otros datos",
// so that no field the runs read is ever missing from the window.

#include <QDialog>

#include "ui/form_controls.h"

namespace simensayo::ui {

class FormVisitas final : public QDialog {
 public:
  explicit FormVisitas(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  // The run that writes the data file (Command2).
  void mSimularModeloMarginal();

 private:
  FormControls controls_;
};

}  // namespace simensayo::ui
