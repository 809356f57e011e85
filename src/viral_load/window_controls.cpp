// The main window's fields and their defaults, in the order a user meets them:
// counts, the formula row, the random-effect table, the dispersion grid.

#include "viral_load/window_controls.h"

#include <array>

#include "common/data_format.h"

namespace simensayo {
namespace {

using K = ControlKind;

// Builds the main window's table of controls at compile time and hands it out by reference. Each
// entry pairs a control's name and kind with its starting state: text boxes carry a string, while
// the check box and the options carry a null string and a number, 0 for off and 1 for on.
// dataFormatOptions() adds its controls after these, and form1Table() gives other code the joined
// result. The numbers are strings with a decimal comma, such as "8,34", so whatever reads them has
// to accept that comma.
constexpr auto kForm1 = joinedControls(std::to_array<ControlSpec>({
                                           {u"txtNumCasos", K::Text, u"40"},
                                           {u"txtNumReplicas", K::Text, u"2"},
                                           {u"chkEfectosIndependientes", K::CheckBox, nullptr, 0},
                                           {u"txtNumVariables", K::Text, u"3"},
                                           {u"txtFijaIntercept", K::Text, u"8,34"},
                                           {u"txtFijaTratamiento", K::Text, u"0,13"},
                                           {u"txtFijaVisita", K::Text, u"-0,24"},
                                           {u"txtMedia(1)", K::Text, u"0"},
                                           {u"txtSdv(1)", K::Text, u"0,025"},
                                           {u"txtMedia(2)", K::Text, u"0"},
                                           {u"txtSdv(2)", K::Text, u"0,821"},
                                           {u"txtMedia(3)", K::Text, u"0"},
                                           {u"txtSdv(3)", K::Text, u"0,019"},
                                           {u"txtMedia(0)", K::Text, u"0"},
                                           {u"txtSdv(0)", K::Text, u"2,52"},
                                           {u"txtCov(1)", K::Text, u"1"},
                                           {u"txtCov(2)", K::Text, u"0,143"},
                                           {u"txtCov(3)", K::Text, u"-0,261"},
                                           {u"txtCov(4)", K::Text, u"1"},
                                           {u"txtCov(5)", K::Text, u"-0,488"},
                                           {u"txtCov(6)", K::Text, u"1"},
                                           {u"optTipusMatriu(1)", K::Option, nullptr, 1},
                                           {u"optTipusMatriu(2)", K::Option, nullptr, 0},
                                           {u"txtBaseDatos", K::Text, u"Simulacion.txt"},
                                       }),
                                       dataFormatOptions());

// Both constants sit at namespace scope, so what the table keeps of kForm1 lasts as long as the
// program.
constexpr WindowTable kTable{u"Form1", kForm1};

}  // namespace

// Each call returns the same constant object, so callers may hold the reference and have nothing
// to free.
const WindowTable& form1Table() { return kTable; }

}  // namespace simensayo
