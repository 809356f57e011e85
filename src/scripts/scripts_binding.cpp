/*
 * Copies the window's texts into the command's record without interpreting them, so a text that is
 * not a number is not noticed here.
 */
#include "scripts/scripts_binding.h"

#include "scripts/parameters.h"

namespace simensayo {

ParametrosScripts bindScripts(const WindowState& w) {
  static constexpr const char16_t* kEffectSize[kScriptGroups] = {
      u"txtEffectSize(0)", u"txtEffectSize(1)", u"txtEffectSize(2)", u"txtEffectSize(3)", u"txtEffectSize(4)"};
  ParametrosScripts p;
  p.sMu = w.text(u"Mu");
  p.sVisita1 = w.text(u"txtVisita(1)");
  p.sEfectoMedioVisita1 = w.text(u"txtEfectoMedioVisita(1)");
  p.sNumGrupos = w.text(u"txtNumGrupos");
  for (int i = 0; i < kScriptGroups; ++i) {
    p.sEffectSize[i] = w.text(kEffectSize[i]);
    // Element i pairs txtEffectSize(i) with txtParTrat(i + 1). The output texts are read too
    // because rows beyond the number of groups still reach the iteration script.
    p.sParTrat[i] = w.text(kParTratControls[i]);
  }
  p.sPath = w.text(u"txtPath");
  p.sNumVisitas = w.text(u"txtNumVisitas");
  p.sSdv0 = w.text(u"txtSdv(0)");
  p.sSdv1 = w.text(u"txtSdv(1)");
  p.sSdvError = w.text(u"txtSdvError");
  p.sAlfa = w.text(u"txtAlfa");
  p.sFijaVisita = w.text(u"txtFijaVisita");
  return p;
}

}  // namespace simensayo
