#pragma once
// The regions that the general-model window and the simulator-interface
// window share, in the order a user meets them: the formula band, the run
// settings, the intercept, error, treatment, visit and patient-variability
// frames. Each window puts them together with its own additions.

#include <QString>
#include <QStringList>
#include <vector>

#include "ui/keyboard_order.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace simensayo::ui {

class FormControls;

struct GeneralModelVariant {
  bool simulatorInterface;  // Form3: alfa and slope outputs, time units, hidden correlations
  int slopeRow;             // element of txtMedia / txtSdv for the random slope: 2 or 1
  int slopeDiagonal;        // element of txtCov on the slope's diagonal: 4 or 3
};

QWidget* formulaBand(FormControls& c, const GeneralModelVariant& v);
QLayout* runSettingsRow(FormControls& c);
QLayout* studyRow(FormControls& c);
QGroupBox* interceptFrame(FormControls& c);
QGroupBox* errorFrame(FormControls& c);
QGroupBox* treatmentFrame(FormControls& c, const GeneralModelVariant& v);
QGroupBox* visitFrame(FormControls& c, const GeneralModelVariant& v);
QGroupBox* patientFrame(FormControls& c, const GeneralModelVariant& v);

// The window's caption, icon and type, then the heading, the formula band
// with chkModelMixte beside it and the run settings row, top to bottom.
// Returns the window's layout; `mixed` is chkModelMixte.
QVBoxLayout* generalModelWindow(QWidget& window, FormControls& c, const GeneralModelVariant& v, const QString& heading,
                                QCheckBox*& mixed);
// The left column's first two frames: the intercept and the error.
// The data file's format: "Texto (SAS)" or "CSV".
QHBoxLayout* fileFormatRow(FormControls& c);
QVBoxLayout* leftColumn(FormControls& c);
// The three columns under them: the window's own left column, then the
// treatment and patient frames, then the visits.
void addColumns(QVBoxLayout* top, FormControls& c, const GeneralModelVariant& v, QVBoxLayout* left);

// The shared regions' controls in the order Tab meets them, with their
// captions and Alt letters (keyboard_order.h): the run settings and the
// dropout, the intercept and the error; the data file's name, format and
// design; the treatments and the patients; the visits.
std::vector<TabStop> runSettingsStops();
std::vector<TabStop> dataFileStops();
std::vector<TabStop> treatmentAndPatientStops(const GeneralModelVariant& v);
std::vector<TabStop> visitStops(const GeneralModelVariant& v);

// The window's last touches once every control is made: the marks on misread
// number fields, the keyboard from the window's table of stops (Tab order
// and Alt letters), the data file's name following its format, and a size
// that fits the screen (or the one the window had when it was last closed).
void finishGeneralModelWindow(QWidget& window, FormControls& c, const std::vector<TabStop>& stops);

// The rows of treatments and visits beyond txtNumGrupos and txtNumVisitas
// are greyed out, and open again as the counts grow.
void followCounts(FormControls& c);

// The general-model run on the window's fields.
void runGeneralModel(FormControls& c);

// chkEfectoMedio shows whether chkModelMixte is ticked (grey counts as not).
void mirrorModelMixte(FormControls& c);

// A frame with a caption, named as the window names it.
QGroupBox* frame(const QString& name, const QString& caption, bool bold = false);

}  // namespace simensayo::ui
