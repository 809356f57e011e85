#pragma once
// The regions that the general-model window and the simulator-interface
// window share, in the order a user meets them: the formula band, the run
// settings, the intercept, error, treatment, visit and patient-variability
// frames. Each window puts them together with its own additions.

#include <QString>

class QGroupBox;
class QHBoxLayout;
class QWidget;

namespace simensayo::ui {

class FormControls;

struct GeneralModelVariant {
  bool simulatorInterface;  // Form3: alfa and slope outputs, time units, hidden correlations
  int slopeRow;             // element of txtMedia / txtSdv for the random slope: 2 or 1
  int slopeDiagonal;        // element of txtCov on the slope's diagonal: 4 or 3
};

QWidget* formulaBand(FormControls& c, const GeneralModelVariant& v);
QHBoxLayout* runSettingsRow(FormControls& c);
QGroupBox* interceptFrame(FormControls& c);
QGroupBox* errorFrame(FormControls& c);
QGroupBox* treatmentFrame(FormControls& c, const GeneralModelVariant& v);
QGroupBox* visitFrame(FormControls& c, const GeneralModelVariant& v);
QGroupBox* patientFrame(FormControls& c, const GeneralModelVariant& v);

// chkEfectoMedio shows whether chkModelMixte is ticked (grey counts as not).
void mirrorModelMixte(FormControls& c);

// A frame with a caption, named as the window names it.
QGroupBox* frame(const QString& name, const QString& caption, bool bold = false);

}  // namespace simensayo::ui
