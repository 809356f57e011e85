#pragma once
// The warning of a run whose replicates are not trials of their own: with
// chkEfectosIndependientes unticked the random effects are drawn once, and
// patient i of every replicate (and, in the general model, of every group)
// is the same patient.

#include <optional>

#include "common/text.h"
#include "common/window_state.h"

namespace simensayo {

// For a window state whose run writes more than one replicate with the box
// unticked: "las réplicas y los grupos comparten los efectos de los
// pacientes (chkEfectosIndependientes=0)" (the viral load: "las réplicas
// comparten ..."); otherwise nothing.
std::optional<Text> sharedPatientsNote(const WindowState& window);

}  // namespace simensayo
