#pragma once
// The simulator-interface window's "Scripts" command: derives the intercept,
// the fixed visit slope and the treatment slopes into the output fields, then
// writes the four script files from them.

#include "common/run_environment.h"
#include "scripts/parameters.h"

namespace simensayo {

inline constexpr char16_t kScriptsDoneText[] = u"Se ha generado correctamente el proceso";
inline constexpr char16_t kScriptsFailedText[] = u"Se ha producido un error";

// Shows the hourglass for its length. Writes txtAlfa (Mu as typed),
// txtFijaVisita and txtParTrat(1) to txtParTrat(n) through env.outputs, each
// the moment it is known; elements above the n groups keep their text. Then
// writes the script files and shows "Se ha generado correctamente el proceso".
// Any failure shows "Se ha producido un error" alone; fields already written
// stay. Supports 1 to 5 groups. Returns whether the command succeeded.
bool mPrepararScripts(const ParametrosScripts& p, RunEnvironment& env);

}  // namespace simensayo
