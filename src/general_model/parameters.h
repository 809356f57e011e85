#pragma once
// The general-model run's parameters: the texts and check-box states of the
// window that starts it, as typed. Each text is converted where the run uses
// it, so that a text that cannot be converted stops the run at that point.

#include <array>
#include <cstdint>

#include "common/data_format.h"
#include "common/text.h"

namespace simensayo {

enum class GeneralModelWindow {
  Form2,  // the general-model window: effect rows 0 and 2, silent on success
  Form3,  // the simulator-interface window: rows 0 and 1, a success message
};

struct ParametrosModelGeneral {
  GeneralModelWindow ventana = GeneralModelWindow::Form2;

  Text sNumReplicas;                        // leading-number reading, 16-bit at the loop
  Text sNumCasos;                           // leading-number; 32-bit (effects) or 16-bit (patients)
  int16_t nTipusMatriu = 0;                 // -1 "Covarianzas", 0 "Correlaciones"
  std::array<Text, 3> sSdv;                 // txtSdv(0..2); the slope's row is 2 (Form2) or 1 (Form3)
  std::array<Text, 3> sMedia;               // txtMedia(0..2), same rows
  Text sCovEfectos;                         // txtCov(2): correlation of intercept and slope
  std::array<Text, 10> sVisita;             // visit times, tolerant reading
  std::array<Text, 10> sEfectoMedioVisita;  // only element 1 is used
  Text sNumGrupos;                          // leading-number, 16-bit
  std::array<Text, 5> sEffectSize;          // tolerant; regional under formula 3
  Text sBaseDatos;                          // the data file's path, as typed
  Text sAbanonosGenerales;                  // header as typed; tolerant for dropout
  int bModoCV = 0;                          // ticked: generic sd as a %CV of alfa
  Text sMu;                                 // alfa
  Text sCV;
  Text sSdvModel;
  int bNumPacBalanceado = 1;
  std::array<Text, 5> sNumPacGrupo;
  Text sNumVisitas;
  int bModelMixte = 1;
  int bVariacionPaciente = 1;
  Text sMediaError;
  Text sSdvError;
  std::array<Text, 10> sCorrelacion;
  // Ticked: every patient of every group and replicate has effects of its own.
  int bEfectosIndependientes = 0;
  // Ticked: a patient who leaves does not come back (the first visit stays).
  int bAbandonoDefinitivo = 0;
  // The dropout rate of group g at g - 1 (txtAbandonoGrupo(g)) and of row Vk
  // at k (txtAbandonoVisita(k), k from 1): empty means the group's, or the
  // general, rate; read as txtAbanonosGenerales.
  std::array<Text, 5> sAbandonoGrupo;
  std::array<Text, 10> sAbandonoVisita;
  // optMecanismo: 1 completely at random, 2 by the last observed value, 3 by
  // the current (unobserved) value; the last two need bAbandonoDefinitivo.
  int16_t nMecanismo = 1;
  Text sEfectoAbandono;                   // txtEfectoAbandono: the log-odds of leaving per sd of the value
  DataFormat formato = DataFormat::Text;  // the data file's kind (optFormato)

  // The element of txtSdv / txtMedia that holds the random slope's row.
  size_t slopeRow() const { return ventana == GeneralModelWindow::Form2 ? 2 : 1; }
};

// A check box counts as ticked only in state 1 (not in the grey state 2).
inline bool ticked(int state) { return state == 1; }

}  // namespace simensayo
