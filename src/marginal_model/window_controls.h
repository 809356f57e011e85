#pragma once
// The controls of the trial by visits ("Ensayo por visitas (modelo
// marginal)"): the design as a protocol states it.

#include "common/window_state.h"

namespace simensayo {

const WindowTable& marginalModelTable();

// The caption a control of the window shows beside it ("Medias del grupo 2
// por visita"); empty for a name the window does not have.
Text marginalModelCaption(TextView control);

}  // namespace simensayo
