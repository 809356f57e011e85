#pragma once
// "Semilla" in a window's run settings: the seed of the window's runs, as the
// batch command's --semilla. Typed, every run of the window takes that seed;
// empty, each run draws a new one as the batch command draws one. After a run
// the seed it took stands beside the field ("Última: 123456789"), with "Usar"
// to put it in the field, so that the run can be repeated or its design kept.

#include <QString>
#include <cstdint>
#include <optional>

class QLayout;

namespace simensayo::ui {

class FormControls;

// The caption, the field (txtSemilla, a run field of the window, not one of
// its controls) and the last seed with its "Usar" button, kept together.
QLayout* seedRow(FormControls& c);

// The seed typed in the window: none when the field is empty (or the window
// has no field); a text that is no seed gives its message in `problem`.
std::optional<uint64_t> typedSeed(FormControls& c, QString* problem = nullptr);

// The field shows `seed` (empty for none): a design opened.
void showSeedInField(FormControls& c, std::optional<uint64_t> seed);

// The seed a run of the window took, beside the field.
void showRunSeed(FormControls& c, uint64_t seed);

}  // namespace simensayo::ui
