// The general-model window's controls and their defaults, in the order a user
// meets them: formula band, run settings, left, middle and right columns.

#include "general_model/window_controls.h"

#include <array>

#include "common/data_format.h"
#include "general_model/dropout_rule.h"

namespace simensayo {
namespace {

using K = ControlKind;

constexpr auto kForm2 = joinedControls(std::to_array<ControlSpec>({
                                           {u"txtFijaVisita", K::Output, u"", 0, true, false},
                                           {u"chkModelMixte", K::CheckBox, nullptr, 1},
                                           {u"txtNumCasos", K::Text, u"10"},
                                           {u"chkNumPac", K::CheckBox, nullptr, 1},
                                           {u"txtNumReplicas", K::Text, u"2"},
                                           {u"chkEfectosIndependientes", K::CheckBox, nullptr, 0},
                                           {u"txtAbanonosGenerales", K::Text, u"10"},
                                           {u"chkAbandonoDefinitivo", K::CheckBox, nullptr, 0},
                                       }),
                                       dropoutMechanismOptions(),
                                       std::to_array<ControlSpec>({
                                           {u"txtEfectoAbandono", K::Text, u"0"},
                                           {u"Mu", K::Text, u"8,34"},
                                           {u"txtMediaError", K::Text, u"0"},
                                           {u"txtSdvError", K::Text, u"2,52"},
                                           {u"txtBaseDatos", K::Text, u"Simulacion.txt"},
                                       }),
                                       dataFormatOptions(),
                                       std::to_array<ControlSpec>({
                                           {u"txtNumGrupos", K::Text, u"5"},
                                           {u"txtEffectSize(0)", K::Text, u"0"},
                                           {u"txtNumPacGrupo(0)", K::Text, u"0"},
                                           {u"txtAbandonoGrupo(1)", K::Text, u""},
                                           {u"txtEffectSize(1)", K::Text, u"1"},
                                           {u"txtNumPacGrupo(1)", K::Text, u"0"},
                                           {u"txtAbandonoGrupo(2)", K::Text, u""},
                                           {u"txtEffectSize(2)", K::Text, u"2"},
                                           {u"txtNumPacGrupo(2)", K::Text, u"0"},
                                           {u"txtAbandonoGrupo(3)", K::Text, u""},
                                           {u"txtEffectSize(3)", K::Text, u"3"},
                                           {u"txtNumPacGrupo(3)", K::Text, u"0"},
                                           {u"txtAbandonoGrupo(4)", K::Text, u""},
                                           {u"txtEffectSize(4)", K::Text, u"1"},
                                           {u"txtNumPacGrupo(4)", K::Text, u"0"},
                                           {u"txtAbandonoGrupo(5)", K::Text, u""},
                                           {u"txtMedia(0)", K::Text, u"0"},
                                           {u"txtSdv(0)", K::Text, u"0,025"},
                                           {u"txtCov(1)", K::Text, u"1"},
                                           {u"txtCov(2)", K::Text, u"0,6"},
                                           {u"txtMedia(2)", K::Text, u"0"},
                                           {u"txtSdv(2)", K::Text, u"0,821"},
                                           {u"txtCov(4)", K::Text, u"1"},
                                           {u"optTipusMatriu(1)", K::Option, nullptr, 0},
                                           {u"optTipusMatriu(2)", K::Option, nullptr, 1},
                                           {u"chkVariacionPaciente", K::CheckBox, nullptr, 1},
                                           {u"txtSdvModel", K::Text, u"1"},
                                           {u"txtCV", K::Text, u"5"},
                                           {u"chkCV", K::CheckBox, nullptr, 0},
                                           {u"txtNumVisitas", K::Text, u"3"},
                                           {u"chkEfectoMedio", K::CheckBox, nullptr, 1, true, false},
                                           {u"txtVisita(0)", K::Text, u"0"},
                                           {u"txtEfectoMedioVisita(0)", K::Text, u"0"},
                                           {u"txtCorrelacion(0)", K::Text, u"1"},
                                           {u"txtVisita(1)", K::Text, u"1"},
                                           {u"txtEfectoMedioVisita(1)", K::Text, u"3"},
                                           {u"txtCorrelacion(1)", K::Text, u"0,95"},
                                           {u"txtAbandonoVisita(1)", K::Text, u""},
                                           {u"txtVisita(2)", K::Text, u"3"},
                                           {u"txtEfectoMedioVisita(2)", K::Text, u"2"},
                                           {u"txtCorrelacion(2)", K::Text, u"0,85"},
                                           {u"txtAbandonoVisita(2)", K::Text, u""},
                                           {u"txtVisita(3)", K::Text, u"6"},
                                           {u"txtEfectoMedioVisita(3)", K::Text, u"1"},
                                           {u"txtCorrelacion(3)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(3)", K::Text, u""},
                                           {u"txtVisita(4)", K::Text, u"9"},
                                           {u"txtEfectoMedioVisita(4)", K::Text, u"1"},
                                           {u"txtCorrelacion(4)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(4)", K::Text, u""},
                                           {u"txtVisita(5)", K::Text, u"12"},
                                           {u"txtEfectoMedioVisita(5)", K::Text, u"0"},
                                           {u"txtCorrelacion(5)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(5)", K::Text, u""},
                                           {u"txtVisita(6)", K::Text, u"15"},
                                           {u"txtEfectoMedioVisita(6)", K::Text, u"0"},
                                           {u"txtCorrelacion(6)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(6)", K::Text, u""},
                                           {u"txtVisita(7)", K::Text, u"18"},
                                           {u"txtEfectoMedioVisita(7)", K::Text, u"0"},
                                           {u"txtCorrelacion(7)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(7)", K::Text, u""},
                                           {u"txtVisita(8)", K::Text, u"21"},
                                           {u"txtEfectoMedioVisita(8)", K::Text, u"0"},
                                           {u"txtCorrelacion(8)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(8)", K::Text, u""},
                                           {u"txtVisita(9)", K::Text, u"24"},
                                           {u"txtEfectoMedioVisita(9)", K::Text, u"0"},
                                           {u"txtCorrelacion(9)", K::Text, u"0,8"},
                                           {u"txtAbandonoVisita(9)", K::Text, u""},
                                       }));

constexpr WindowTable kTable{u"Form2", kForm2};

}  // namespace

const WindowTable& form2Table() { return kTable; }

}  // namespace simensayo
