#pragma once
// What a run will read its fields as, where that may not be what the user
// meant: the notes the windows show on their fields and the batch command
// prints as warnings before the run. The readings themselves do not change.

#include <span>
#include <vector>

#include "common/regional_settings.h"
#include "common/text.h"
#include "common/window_state.h"
#include "notes/field_readings.h"

namespace simensayo {

struct ReadingNote {
  Text control;  // "Mu"
  Text text;     // "8.34"
  // "se lee como 834 (la coma es el separador decimal)", or for a text the
  // run cannot read "no se lee como número (...)".
  Text readAs;
  // True: read as something the user likely did not mean, and the run goes
  // on with it. False: the run stops on the field with its own message.
  bool misread = false;
};

// The fields of the runs' readings that deserve a note, one per field, in
// the window's order. A field several runs read the same way is judged once.
std::vector<ReadingNote> readingNotes(const WindowState& window, std::span<const RunKind> runs,
                                      const RegionalSettings& regional);
std::vector<ReadingNote> readingNotes(const WindowState& window, RunKind run, const RegionalSettings& regional);

// "Mu=8.34 se lee como 834 (la coma es el separador decimal)".
Text noteLine(const ReadingNote& note);

}  // namespace simensayo
