// The general-model window's controls and their defaults, in the order a user
// meets them: formula band, run settings, left, middle and right columns.

#include "general_model/window_controls.h"

#include <array>

#include "general_model/window_parts.h"

namespace simensayo {
namespace {

namespace parts = window_parts;

constexpr auto kForm2 = joinedControls(
    std::to_array({parts::kFixedVisitSlope}), parts::runSettings(u"10", u"2"), parts::generalMean(u"8,34", u"2,52"),
    parts::dataFile(), parts::treatments<false>(u"5"), parts::randomEffects(2), parts::visits<false>(true));

// The name steers other code: field readings compare it with Form3 to choose between txtSdv(1) and
// txtSdv(2), and the shared-patients note compares it with Form1 to choose its wording. Form2
// matches neither, so it gets txtSdv(2) and the wording that mentions groups.
constexpr WindowTable kTable{u"Form2", kForm2};

}  // namespace

// The reference stays valid for the whole program, since the table is a compile-time constant with
// static storage; calling this during another object's static initialization works too.
const WindowTable& form2Table() { return kTable; }

}  // namespace simensayo
