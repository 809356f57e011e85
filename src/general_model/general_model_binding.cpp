/*
 * Copies a window's texts and ticks into the run's record, leaving numbers as typed text for
 * readGeneralModelInputs to convert. Controls taken to be in both windows are read directly; the
 * others are asked for with has first, and the record keeps its default where the window lacks
 * them.
 */
#include "general_model/general_model_binding.h"

#include "common/data_format.h"
#include "effects/dispersion_matrix.h"
#include "general_model/dropout_rule.h"

namespace simensayo {
namespace {

template <size_t N>
void fillArray(const WindowState& w, TextView name, std::array<Text, N>& out) {
  // An element the window lacks leaves its place in the array as it was, so later rows keep their
  // index.
  for (size_t i = 0; i < N; ++i) {
    Text control = elementName(name, i);
    if (w.has(control)) out[i] = w.text(control);
  }
}

// A control that a window may lack: unticked there.
int stateOrZero(const WindowState& w, TextView name) { return w.has(name) ? w.state(name) : 0; }

}  // namespace

ParametrosModelGeneral bindGeneralModel(const WindowState& w) {
  ParametrosModelGeneral p;
  // Every table name other than Form3 counts as Form2.
  p.ventana = TextView(w.table().name) == u"Form3" ? GeneralModelWindow::Form3 : GeneralModelWindow::Form2;
  p.sNumReplicas = w.text(u"txtNumReplicas");
  p.sNumCasos = w.text(u"txtNumCasos");
  p.nTipusMatriu = dispersionKind(w.state(u"optTipusMatriu(1)"));
  fillArray(w, u"txtSdv", p.sSdv);
  fillArray(w, u"txtMedia", p.sMedia);
  p.sCovEfectos = w.text(u"txtCov(2)");
  fillArray(w, u"txtVisita", p.sVisita);
  fillArray(w, u"txtEfectoMedioVisita", p.sEfectoMedioVisita);
  p.sNumGrupos = w.text(u"txtNumGrupos");
  fillArray(w, u"txtEffectSize", p.sEffectSize);
  p.sBaseDatos = w.text(u"txtBaseDatos");
  p.sAbanonosGenerales = w.text(u"txtAbanonosGenerales");
  p.bModoCV = w.state(u"chkCV");
  p.sMu = w.text(u"Mu");
  p.sCV = w.text(u"txtCV");
  p.sSdvModel = w.text(u"txtSdvModel");
  p.bNumPacBalanceado = w.state(u"chkNumPac");
  fillArray(w, u"txtNumPacGrupo", p.sNumPacGrupo);
  p.sNumVisitas = w.text(u"txtNumVisitas");
  p.bModelMixte = w.state(u"chkModelMixte");
  p.bVariacionPaciente = w.state(u"chkVariacionPaciente");
  p.sMediaError = w.text(u"txtMediaError");
  p.sSdvError = w.text(u"txtSdvError");
  fillArray(w, u"txtCorrelacion", p.sCorrelacion);
  p.bEfectosIndependientes = stateOrZero(w, u"chkEfectosIndependientes");
  p.bAbandonoDefinitivo = stateOrZero(w, u"chkAbandonoDefinitivo");
  // This control array counts from 1 and the record from 0: txtAbandonoGrupo(1) goes to
  // sAbandonoGrupo[0].
  for (size_t g = 1; g <= p.sAbandonoGrupo.size(); ++g)
    if (Text c = elementName(u"txtAbandonoGrupo", g); w.has(c)) p.sAbandonoGrupo[g - 1] = w.text(c);
  fillArray(w, u"txtAbandonoVisita", p.sAbandonoVisita);
  // Only the mechanisms that depend on a value are looked for. With neither selected, or in a
  // window without these buttons, nMecanismo keeps the record's default.
  for (const DropoutMechanismName& m : kDropoutMechanisms)
    if (m.mechanism != DropoutMechanism::CompletelyAtRandom && stateOrZero(w, m.option) == 1)
      p.nMecanismo = static_cast<int16_t>(m.mechanism);
  if (w.has(u"txtEfectoAbandono")) p.sEfectoAbandono = w.text(u"txtEfectoAbandono");
  p.formato = selectedDataFormat(w);
  return p;
}

}  // namespace simensayo
