#pragma once
// Designs in the windows. Every window has a menu "Archivo" with "Abrir
// diseño…", "Guardar diseño", "Guardar diseño como…" and the designs of that
// window used last. A design holds the window's controls (with the batch
// command's names and texts), the seed typed in "Semilla" and the separator
// of the window's runs: loaded into the batch command, it runs what the
// window runs. Opening one fills the window; a file that is not a design of
// this window changes nothing and says why. Beside the data file,
// "Guardar el diseño junto al fichero" writes <data file>.diseno after each
// run, with the seed the run took.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "common/regional_settings.h"
#include "design/design_file.h"

class QCheckBox;
class QMenuBar;

namespace simensayo::ui {

class FormControls;

// The menu bar with "Archivo" for the window: a main window sets it as its
// menu bar, a dialog as its layout's.
QMenuBar* designMenuBar(FormControls& c);

// The window's design as "Guardar diseño" writes it.
Design windowDesign(FormControls& c);
// Writes the window's design to path, which becomes the window's design
// file and the newest of the recent designs; false (said) when it cannot.
bool saveWindowDesign(FormControls& c, const QString& path);
// Fills the window from the design at path: its controls, the seed (or an
// empty field) and, where the design names one, the runs' separator. False
// (said, the window unchanged) for a file that is no design of this window.
bool openWindowDesign(FormControls& c, const QString& path);
// The design file opened or saved last in the window; empty before.
QString windowDesignPath(const FormControls& c);

// Typed work: the window remembers its controls as the design was opened or
// saved last (the defaults before), and its title names the design with a
// modified mark while they differ. Call once every control is made.
void trackDesignChanges(FormControls& c);
bool hasUnsavedChanges(const FormControls& c);
// Before something that loses the window's unsaved changes: asks whether to
// save them ("Guardar", as "Guardar diseño" does, asking for a name when the
// window has no design), go on without them ("Descartar") or stay
// ("Cancelar"). True to go on; true at once without changes.
bool settleUnsavedChanges(FormControls& c);
// The same for every window with unsaved changes, before the program ends.
bool settleAllUnsavedChanges();
// "Restablecer valores": after settleUnsavedChanges, every control at its
// default and no design file, so that "Guardar diseño" asks for a name.
void resetWindow(FormControls& c);

enum class ChangesAnswer { Save, Discard, Cancel };
// Answers the question of unsaved changes in place of the user (tests): the
// handler gets its text. An empty handler puts the real box back.
using ChangesQuestion = std::function<ChangesAnswer(const QString& text)>;
void setChangesQuestion(ChangesQuestion question);

// "Guardar el diseño junto al fichero" (chkGuardarDiseno), unticked.
QCheckBox* designBesideBox(FormControls& c);
// After a run that wrote its data file, with the box ticked: the run's design
// (the texts it was bound from, the seed it took, its separator) beside the
// file. Returns the design's path; empty when the box is not ticked or the
// design could not be written (said).
QString writeDesignBesideDataFile(FormControls& c, const WindowState& bound, uint64_t seed, RegionalSettings regional);

// Who wrote a design from the windows, for its comment line.
inline constexpr char kWindowDesignOrigin[] = "simensayo";

}  // namespace simensayo::ui
