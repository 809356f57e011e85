#pragma once
// The regions of a general-model window's table, each the controls a user
// meets there in order, with their defaults. The general-model window
// (Form2) and the simulator-interface window (Form3) join the same regions
// in their own order; what the simulator's window adds (the slope outputs of
// the treatments, the time units of the visits) and where it differs (its
// starting texts, the element of the random slope, the correlations it
// hides) are the arguments.

#include <array>
#include <cstddef>

#include "common/data_format.h"
#include "common/window_state.h"
#include "general_model/dropout_rule.h"

namespace simensayo::window_parts {

inline constexpr size_t kGroupRows = 5;
inline constexpr size_t kVisitRows = 10;

// The run's settings and the dropout: counts, replicates, the patients'
// independence, the general dropout and its mechanism.
constexpr auto runSettings(const char16_t* cases, const char16_t* replicates) {
  using K = ControlKind;
  return joinedControls(std::to_array<ControlSpec>({
                            {u"chkModelMixte", K::CheckBox, nullptr, 1},
                            {u"txtNumCasos", K::Text, cases},
                            {u"chkNumPac", K::CheckBox, nullptr, 1},
                            {u"txtNumReplicas", K::Text, replicates},
                            {u"chkEfectosIndependientes", K::CheckBox, nullptr, 0},
                            {u"txtAbanonosGenerales", K::Text, u"10"},
                            {u"chkAbandonoDefinitivo", K::CheckBox, nullptr, 0},
                        }),
                        dropoutMechanismOptions(), std::to_array<ControlSpec>({{u"txtEfectoAbandono", K::Text, u"0"}}));
}

// The intercept and the error.
constexpr auto generalMean(const char16_t* mu, const char16_t* errorSd) {
  using K = ControlKind;
  return std::to_array<ControlSpec>({
      {u"Mu", K::Text, mu},
      {u"txtMediaError", K::Text, u"0"},
      {u"txtSdvError", K::Text, errorSd},
  });
}

// The data file's name and format.
constexpr auto dataFile() {
  return joinedControls(std::to_array<ControlSpec>({{u"txtBaseDatos", ControlKind::Text, u"Simulacion.txt"}}),
                        dataFormatOptions());
}

// The fixed slope of the visit, which a run writes.
inline constexpr ControlSpec kFixedVisitSlope{u"txtFijaVisita", ControlKind::Output, u"", 0, true, false};

// The treatments: their count, then per treatment its effect size, its size
// and its dropout; with `SlopeOutputs` its slope (txtParTrat), which the
// simulator's command writes, before its dropout.
template <bool SlopeOutputs>
constexpr auto treatments(const char16_t* groups) {
  using K = ControlKind;
  constexpr const char16_t* kEffect[] = {u"txtEffectSize(0)", u"txtEffectSize(1)", u"txtEffectSize(2)",
                                         u"txtEffectSize(3)", u"txtEffectSize(4)"};
  constexpr const char16_t* kEffectDefault[] = {u"0", u"1", u"2", u"3", u"1"};
  constexpr const char16_t* kSize[] = {u"txtNumPacGrupo(0)", u"txtNumPacGrupo(1)", u"txtNumPacGrupo(2)",
                                       u"txtNumPacGrupo(3)", u"txtNumPacGrupo(4)"};
  constexpr const char16_t* kSlope[] = {u"txtParTrat(1)", u"txtParTrat(2)", u"txtParTrat(3)", u"txtParTrat(4)",
                                        u"txtParTrat(5)"};
  constexpr const char16_t* kDropout[] = {u"txtAbandonoGrupo(1)", u"txtAbandonoGrupo(2)", u"txtAbandonoGrupo(3)",
                                          u"txtAbandonoGrupo(4)", u"txtAbandonoGrupo(5)"};
  constexpr size_t kPerRow = SlopeOutputs ? 4 : 3;
  std::array<ControlSpec, 1 + kGroupRows * kPerRow> out{};
  size_t at = 0;
  out[at++] = {u"txtNumGrupos", K::Text, groups};
  for (size_t i = 0; i < kGroupRows; ++i) {
    out[at++] = {kEffect[i], K::Text, kEffectDefault[i]};
    out[at++] = {kSize[i], K::Text, u"0"};
    if constexpr (SlopeOutputs) out[at++] = {kSlope[i], K::Output, u"0", 0, true, false};
    out[at++] = {kDropout[i], K::Text, u""};
  }
  return out;
}

// The patients' random effects: the intercept's row (0), the slope's
// (`slopeRow`, 1 or 2, with its diagonal cell of txtCov two further on),
// covariances or correlations, and the generic variability.
constexpr auto randomEffects(int slopeRow) {
  using K = ControlKind;
  const bool first = slopeRow == 1;
  return std::to_array<ControlSpec>({
      {u"txtMedia(0)", K::Text, u"0"},
      {u"txtSdv(0)", K::Text, u"0,025"},
      {u"txtCov(1)", K::Text, u"1"},
      {u"txtCov(2)", K::Text, u"0,6"},
      {first ? u"txtMedia(1)" : u"txtMedia(2)", K::Text, u"0"},
      {first ? u"txtSdv(1)" : u"txtSdv(2)", K::Text, u"0,821"},
      {first ? u"txtCov(3)" : u"txtCov(4)", K::Text, u"1"},
      {u"optTipusMatriu(1)", K::Option, nullptr, 0},
      {u"optTipusMatriu(2)", K::Option, nullptr, 1},
      {u"chkVariacionPaciente", K::CheckBox, nullptr, 1},
      {u"txtSdvModel", K::Text, u"1"},
      {u"txtCV", K::Text, u"5"},
      {u"chkCV", K::CheckBox, nullptr, 0},
  });
}

// The visits: their count, with `TimeUnits` the unit of the times
// (optTime), then per visit its time, its mean effect, its correlation
// (shown or not) and, after the first, its dropout.
template <bool TimeUnits>
constexpr auto visits(bool correlationsShown) {
  using K = ControlKind;
  constexpr const char16_t* kTime[] = {u"txtVisita(0)", u"txtVisita(1)", u"txtVisita(2)", u"txtVisita(3)",
                                       u"txtVisita(4)", u"txtVisita(5)", u"txtVisita(6)", u"txtVisita(7)",
                                       u"txtVisita(8)", u"txtVisita(9)"};
  constexpr const char16_t* kTimeDefault[] = {u"0", u"1", u"3", u"6", u"9", u"12", u"15", u"18", u"21", u"24"};
  constexpr const char16_t* kEffect[] = {
      u"txtEfectoMedioVisita(0)", u"txtEfectoMedioVisita(1)", u"txtEfectoMedioVisita(2)", u"txtEfectoMedioVisita(3)",
      u"txtEfectoMedioVisita(4)", u"txtEfectoMedioVisita(5)", u"txtEfectoMedioVisita(6)", u"txtEfectoMedioVisita(7)",
      u"txtEfectoMedioVisita(8)", u"txtEfectoMedioVisita(9)"};
  constexpr const char16_t* kEffectDefault[] = {u"0", u"3", u"2", u"1", u"1", u"0", u"0", u"0", u"0", u"0"};
  constexpr const char16_t* kCorrelation[] = {
      u"txtCorrelacion(0)", u"txtCorrelacion(1)", u"txtCorrelacion(2)", u"txtCorrelacion(3)", u"txtCorrelacion(4)",
      u"txtCorrelacion(5)", u"txtCorrelacion(6)", u"txtCorrelacion(7)", u"txtCorrelacion(8)", u"txtCorrelacion(9)"};
  constexpr const char16_t* kCorrelationDefault[] = {u"1",   u"0,95", u"0,85", u"0,8", u"0,8",
                                                     u"0,8", u"0,8",  u"0,8",  u"0,8", u"0,8"};
  constexpr const char16_t* kDropout[] = {nullptr,
                                          u"txtAbandonoVisita(1)",
                                          u"txtAbandonoVisita(2)",
                                          u"txtAbandonoVisita(3)",
                                          u"txtAbandonoVisita(4)",
                                          u"txtAbandonoVisita(5)",
                                          u"txtAbandonoVisita(6)",
                                          u"txtAbandonoVisita(7)",
                                          u"txtAbandonoVisita(8)",
                                          u"txtAbandonoVisita(9)"};
  constexpr size_t kUnits = TimeUnits ? 3 : 0;
  std::array<ControlSpec, 2 + kUnits + kVisitRows * 4 - 1> out{};
  size_t at = 0;
  out[at++] = {u"txtNumVisitas", K::Text, u"3"};
  if constexpr (TimeUnits) {
    out[at++] = {u"optTime(1)", K::Option, nullptr, 1};
    out[at++] = {u"optTime(2)", K::Option, nullptr, 0};
    out[at++] = {u"optTime(3)", K::Option, nullptr, 0};
  }
  out[at++] = {u"chkEfectoMedio", K::CheckBox, nullptr, 1, true, false};
  for (size_t k = 0; k < kVisitRows; ++k) {
    out[at++] = {kTime[k], K::Text, kTimeDefault[k]};
    out[at++] = {kEffect[k], K::Text, kEffectDefault[k]};
    out[at++] = {kCorrelation[k], K::Text, kCorrelationDefault[k], 0, correlationsShown};
    if (k > 0) out[at++] = {kDropout[k], K::Text, u""};
  }
  return out;
}

}  // namespace simensayo::window_parts
