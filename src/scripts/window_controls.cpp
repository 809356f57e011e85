// The simulator-interface window's controls and their start values, in the
// order a user meets them: the general-model window's regions (see
// general_model/window_parts.h) with the simulator's differences: its own
// start values, the scripts' folder and the outputs of its command (alfa,
// the fixed slope, each treatment's slope), the visits' time units before
// the patients' effects, the slope's row numbered 1, and the correlation
// boxes, which exist but are never shown.

#include "scripts/window_controls.h"

#include <array>

#include "general_model/window_parts.h"

namespace simensayo {
namespace {

using K = ControlKind;
namespace parts = window_parts;

constexpr auto kForm3 = joinedControls(parts::runSettings(u"50", u"5"), parts::dataFile(),
                                       std::to_array<ControlSpec>({
                                           {u"txtPath", K::Text, u""},
                                           {u"txtAlfa", K::Output, u"", 0, true, false},
                                           parts::kFixedVisitSlope,
                                       }),
                                       parts::generalMean(u"18", u"2"), parts::treatments<true>(u"2"),
                                       parts::visits<true>(false), parts::randomEffects(1));

constexpr WindowTable kTable{u"Form3", kForm3};

}  // namespace

const WindowTable& form3Table() { return kTable; }

}  // namespace simensayo
