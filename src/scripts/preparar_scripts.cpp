#include "scripts/preparar_scripts.h"

#include <exception>

#include "common/run_error.h"
#include "numerics/number_text.h"
#include "general_model/slopes.h"
#include "scripts/generar_scripts.h"

namespace simensayo {
namespace {

// The output fields are written in the window and in the command's own copy
// of the record, which the script files are then written from.
void deriveOutputs(ParametrosScripts& p, RunEnvironment& env) {
  p.sAlfa = p.sMu;
  env.outputs.setText(u"txtAlfa", p.sAlfa);

  const float h = slopePerVisitOneTime(p.sEfectoMedioVisita1, p.sVisita1);
  p.sFijaVisita = regionalText(h, env.regional);
  env.outputs.setText(u"txtFijaVisita", p.sFijaVisita);

  const int16_t n = groupCount(p.sNumGrupos);
  for (int g = 1; g <= n; ++g) {
    checkTreatmentRow(g);
    const float d = slopePerVisitOneTime(p.sEffectSize[g - 1], p.sVisita1);
    p.sParTrat[g - 1] = regionalText(d, env.regional);
    env.outputs.setText(kParTratControls[g - 1], p.sParTrat[g - 1]);
  }
}

}  // namespace

bool mPrepararScripts(const ParametrosScripts& typed, RunEnvironment& env) {
  BusyPointer busy(env.screen);
  try {
    ParametrosScripts p = typed;
    deriveOutputs(p, env);
    mGenerarScripts(p, env);
    env.screen.showMessage(kScriptsDoneText);
    return true;
  } catch (const std::exception&) {
    // The command tells no detail: every failure, a RunError or running out
    // of memory alike, ends here.
  }
  env.screen.showMessage(kScriptsFailedText);
  return false;
}

}  // namespace simensayo
