#pragma once
// The "Scripts" command's parameters: the texts of the simulator-interface
// window that it reads, as typed, and the current texts of the output fields
// it writes and then reads back into the script files.

#include <array>

#include "common/text.h"
#include "common/window_state.h"

namespace simensayo {

inline constexpr int kScriptGroups = 5;  // treatment rows of the window

struct ParametrosScripts {
  Text sMu;                                     // alfa, copied to txtAlfa as typed
  Text sVisita1;                                // txtVisita(1): the time of row V1
  Text sEfectoMedioVisita1;                     // txtEfectoMedioVisita(1)
  Text sNumGrupos;                              // leading-number reading
  std::array<Text, kScriptGroups> sEffectSize;  // txtEffectSize(0..4)
  Text sPath;                                   // prefix of the four file names, as typed
  Text sNumVisitas;                             // regional reading; leading-number for the row
  Text sSdv0;                                   // txtSdv(0): sd of the random intercept
  Text sSdv1;                                   // txtSdv(1): sd of the random slope
  Text sSdvError;

  // Output fields. sParTrat[g - 1] is txtParTrat(g).
  Text sAlfa;
  Text sFijaVisita;
  std::array<Text, kScriptGroups> sParTrat;
};

// The output field names, txtParTrat(1) to txtParTrat(5).
inline constexpr const char16_t* kParTratControls[kScriptGroups] = {
    u"txtParTrat(1)", u"txtParTrat(2)", u"txtParTrat(3)", u"txtParTrat(4)", u"txtParTrat(5)"};

}  // namespace simensayo
