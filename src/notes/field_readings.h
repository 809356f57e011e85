#pragma once
// Which fields a run reads as numbers, and by which reading, as the window
// stands: the formula its check boxes choose, the groups and visits its
// counts give, the dispersion kind. Only readings whose value reaches what
// the run writes are listed (the generic sd of the model under formula 1,
// say, is read and never used).

#include <vector>

#include "common/text.h"
#include "common/window_state.h"
#include "notes/text_readings.h"

namespace simensayo {

// The runs a window's buttons start.
enum class RunKind {
  GeneralModel,   // mSimularModelGeneral (Form2, Form3; modelo-general, simulacion)
  Power,          // the power study (Form2's "Estimar potencia"; potencia)
  ViralLoad,      // the viral-load example (Form1; carga-viral)
  Scripts,        // the "Scripts" command (Form3; scripts)
  PowerSummary,   // resumen-potencia: txtNivel
  SampleSize,     // the power curve (Form2's "Curva de potencia"; tamano-muestral)
  MarginalModel,  // the trial by visits' run (FormVisitas; modelo-marginal); its studies are Power and SampleSize
};

struct FieldReading {
  Text control;  // "txtEffectSize(1)"
  NumberReading reading;
  Rounding rounding = Rounding::None;
  // Where this reading is used, for a field that a run reads in two ways
  // ("en el grupo 1"); empty for a field read once.
  Text use;
  // False: the run stops on the field when it cannot read it, but its value
  // reaches nothing the run writes: only a text it cannot read is noted.
  bool valueUsed = true;
};

// In the order of the window's table, a field read two ways twice in a row.
std::vector<FieldReading> fieldReadings(const WindowState& window, RunKind run);

}  // namespace simensayo
