#pragma once
// The trial by visits ("Ensayo por visitas (modelo marginal)"): the design as
// a protocol states it (the means of each group at each visit, the SDs, the
// correlation between visits, the dropout by the last visit), the run that
// writes its data file, and a plot of the typed means. Its controls are the
// core's table (marginal_model/window_controls.h); a control of the table
// that the window does not place by name is still made, under "Otros datos",
// so that no field the runs read is ever missing from the window.

#include <QDialog>
#include <QPointer>

#include "ui/curve_window.h"
#include "ui/form_controls.h"
#include "ui/power_window.h"

namespace simensayo::ui {

class FormVisitas final : public QDialog {
 public:
  explicit FormVisitas(QWidget* parent = nullptr);

  FormControls& controls() { return controls_; }

  // The run that writes the data file (Command2).
  void mSimularModeloMarginal();
  // The power study and the power curve of the design (cmdPotencia,
  // cmdCurvaPotencia), each shown in its own window.
  void mEstimarPotencia();
  void mCurvaPotencia();
  // The result of the last power study; null before one.
  PowerWindow* powerWindow() const { return powerWindow_; }

 private:
  // After a run or a study that wrote the data file: its means beside the typed ones.
  void showSimulatedMeans();

  FormControls controls_;
  QPointer<PowerWindow> powerWindow_;
  QPointer<CurveWindow> curveWindow_;
};

}  // namespace simensayo::ui
