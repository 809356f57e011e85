#include "batch/orders.h"

#include "batch/power_summary_order.h"
#include "general_model/general_model_binding.h"
#include "general_model/simular_model_general.h"
#include "scripts/preparar_scripts.h"
#include "viral_load/carga_viral.h"

namespace simensayo {
namespace {

bool runGeneralModel(WindowState& window, RunEnvironment& env) {
  return mSimularModelGeneral(bindGeneralModel(window), env);
}

bool runViralLoad(WindowState& window, RunEnvironment& env) {
  return simularCargaViral(bindCargaViral(window), env);
}

// The batch prints the output fields that a run wrote. The txtParTrat elements
// above the number of groups keep their text; passing it on again has them
// printed too, after the ones the command wrote.
bool runScripts(WindowState& window, RunEnvironment& env) {
  if (!mPrepararScripts(bindScripts(window), env)) return false;
  for (const char16_t* control : kParTratControls) env.outputs.setText(control, window.text(control));
  return true;
}

constexpr Order kOrders[] = {
    {"modelo-general", "la simulación del modelo general (ventana Form2) y su fichero de datos",
     &form2Table, &runGeneralModel},
    {"simulacion", "la simulación del modelo general desde la ventana del simulador (Form3)",
     &form3Table, &runGeneralModel},
    {"carga-viral", "el ejemplo de carga viral de la ventana principal (Form1) y su fichero de datos",
     &form1Table, &runViralLoad},
    {"scripts", "los cuatro ficheros de script del simulador (ventana Form3, orden \"Scripts\")",
     &form3Table, &runScripts},
    {"resumen-potencia", "el resumen de potencia de uno o más ficheros de resultados (FICHERO ...)",
     &powerSummaryTable, nullptr, &runPowerSummary},
};

}  // namespace

std::span<const Order> orders() { return kOrders; }

const Order* findOrder(std::string_view name) {
  for (const Order& o : kOrders)
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace simensayo
