#include "scripts/scripts_command.h"

#include <exception>

#include "common/run_error.h"
#include "common/window_state.h"
#include "general_model/slopes.h"
#include "numerics/number_text.h"
#include "scripts/script_files.h"

namespace simensayo {
namespace {

// The output fields are written in the window and in the command's own copy
// of the record, which the script files are then written from.
void deriveOutputs(ParametrosScripts& p, RunEnvironment& env) {
  p.sAlfa = p.sMu;
  env.outputs.setText(u"txtAlfa", p.sAlfa);

  const FieldText timeV1{p.sVisita1, u"txtVisita(1)"};
  const float h = slopePerVisitOneTime({p.sEfectoMedioVisita1, u"txtEfectoMedioVisita(1)"}, timeV1);
  p.sFijaVisita = regionalText(h, env.regional);
  env.outputs.setText(u"txtFijaVisita", p.sFijaVisita);

  const int16_t n = groupCount(p.sNumGrupos);
  for (int g = 1; g <= n; ++g) {
    checkTreatmentRow(g);
    const float d =
        slopePerVisitOneTime({p.sEffectSize[g - 1], elementName(u"txtEffectSize", static_cast<size_t>(g - 1))}, timeV1);
    p.sParTrat[g - 1] = regionalText(d, env.regional);
    env.outputs.setText(kParTratControls[g - 1], p.sParTrat[g - 1]);
  }
}

}  // namespace

bool mPrepararScripts(const ParametrosScripts& typed, RunEnvironment& env) {
  BusyPointer busy(env.screen);
  Text control;  // the field a failure comes from, if one does
  try {
    checkTypedScriptNumbers(typed);
    ParametrosScripts p = typed;
    deriveOutputs(p, env);
    mGenerarScripts(p, env);
    env.screen.showMessage(kScriptsDoneText);
    return true;
  } catch (const ScriptTextRefused& e) {
    // Code refused is told with its field, which a batch run cannot point at.
    env.screen.showFailure(Text(kScriptsFailedText) + u": " + e.description(), e.control());
    return false;
  } catch (const RunError& e) {
    // The command tells no other detail (a window may point at the field).
    control = e.control();
  } catch (const std::exception&) {
    // Running out of memory alike.
  }
  env.screen.showFailure(kScriptsFailedText, control);
  return false;
}

}  // namespace simensayo
