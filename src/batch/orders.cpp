/*
 * Defines the orders as two constant tables, one for the main windows and one for the studies of
 * the trial by visits, and looks them up by name. Each entry joins a window's control table to the
 * function that runs on its state, with flags that tell the rest of the program which options
 * apply. The small run functions adapt a window state to the simulation they call. After a
 * successful run, printOutputFields turns the results into text.
 */
#include "batch/orders.h"

#include "batch/power_order.h"
#include "batch/power_summary_order.h"
#include "batch/sample_size_order.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "marginal_model/run.h"
#include "marginal_model/window_controls.h"
#include "power/power_study.h"
#include "scripts/scripts_binding.h"
#include "scripts/scripts_command.h"
#include "viral_load/run.h"
#include "viral_load/viral_load_binding.h"

namespace simensayo {

// Serves both modelo-general and simulacion: the binding is made from whichever window state it
// gets, so the two orders differ only in their table.
bool runGeneralModel(WindowState& window, RunEnvironment& env) {
  return mSimularModelGeneral(bindGeneralModel(window), env);
}

namespace {

bool runViralLoad(WindowState& window, RunEnvironment& env) { return simulateViralLoad(bindViralLoad(window), env); }

bool runScripts(WindowState& window, RunEnvironment& env) { return mPrepararScripts(bindScripts(window), env); }

// Takes the window state itself, without a binding step like the other simulations.
bool runMarginalModel(WindowState& window, RunEnvironment& env) { return mSimularModeloMarginal(window, env); }

// Each entry sets exactly one of run, runOnFiles and runWithOptions; where run is null, a caller
// has to use the other one that is set. Flags left out are false. Designated initializers must
// follow the order in which Order declares its fields, so a new field has to be placed in the same
// position here. The writesReplicates flag also decides which options the help offers and whether
// a design's replicate range is taken.
constexpr Order kOrders[] = {
    {.name = "modelo-general",
     .summary = "la simulación del modelo general (ventana Form2) y su fichero de datos",
     .table = &form2Table,
     .run = &runGeneralModel,
     .printsOutputControls = false,
     .writesReplicates = true},
    {.name = "simulacion",
     .summary = "la simulación del modelo general desde la ventana del simulador (Form3)",
     .table = &form3Table,
     .run = &runGeneralModel,
     .printsOutputControls = false,
     .writesReplicates = true},
    {.name = "carga-viral",
     .summary = "el ejemplo de carga viral de la ventana principal (Form1) y su fichero de datos",
     .table = &form1Table,
     .run = &runViralLoad,
     .printsOutputControls = false,
     .writesReplicates = true},
    {.name = "modelo-marginal",
     .summary = "el ensayo por visitas (modelo marginal, ventana FormVisitas): medias por visita, desviaciones, "
                "correlación entre visitas y abandono hasta la última visita; su fichero de datos",
     .table = &marginalModelTable,
     .run = &runMarginalModel,
     .printsOutputControls = false,
     .writesReplicates = true,
     .independentPatients = true},
    {.name = "scripts",
     .summary = "los cuatro ficheros de script del simulador (ventana Form3, orden \"Scripts\")",
     .table = &form3Table,
     .run = &runScripts,
     .printsOutputControls = true},
    {.name = "resumen-potencia",
     .summary = "el resumen de potencia de uno o más ficheros de resultados (FICHERO ...) y sus diseños",
     .table = &powerSummaryTable,
     .run = nullptr,
     .printsOutputControls = false,
     .runOnFiles = &runPowerSummary},
    {.name = "potencia",
     .summary = "la potencia del diseño: la simulación del modelo general con cada réplica ajustada",
     .table = &powerTable,
     .run = nullptr,
     .printsOutputControls = false,
     .runWithOptions = &runPower,
     .writesReplicates = true,
     .independentPatients = true,
     .drawsSeed = true},
    {.name = "tamano-muestral",
     .summary = "el tamaño muestral: la curva de potencia sobre txtTamanos y el menor tamaño que alcanza "
                "txtPotenciaObjetivo",
     .table = &powerTable,
     .run = nullptr,
     .printsOutputControls = false,
     .runWithOptions = &runSampleSize,
     .independentPatients = true,
     .drawsSeed = true},
};
// The studies of the trial by visits (--modelo marginal): the same orders
// on its window's texts.
constexpr Order kMarginalOrders[] = {
    {.name = "resumen-potencia",
     .summary = "el resumen de potencia de uno o más ficheros de resultados del ensayo por visitas",
     .table = &marginalPowerTable,
     .run = nullptr,
     .printsOutputControls = false,
     .runOnFiles = &runPowerSummary},
    {.name = "potencia",
     .summary = "la potencia del ensayo por visitas: su simulación con cada réplica ajustada",
     .table = &marginalPowerTable,
     .run = nullptr,
     .printsOutputControls = false,
     .runWithOptions = &runPower,
     .writesReplicates = true,
     .independentPatients = true,
     .drawsSeed = true},
    {.name = "tamano-muestral",
     .summary = "el tamaño muestral del ensayo por visitas: la curva de potencia sobre txtTamanos y el menor "
                "tamaño que alcanza txtPotenciaObjetivo",
     .table = &marginalPowerTable,
     .run = nullptr,
     .printsOutputControls = false,
     .runWithOptions = &runSampleSize,
     .independentPatients = true,
     .drawsSeed = true},
};
}  // namespace

std::span<const Order> orders() { return kOrders; }
std::span<const Order> marginalOrders() { return kMarginalOrders; }

// Names must match exactly. The pointer refers to a constant table, so it stays valid for the
// whole program; null means there is no such order.
const Order* findOrder(std::string_view name) {
  for (const Order& o : kOrders)
    if (name == o.name) return &o;
  return nullptr;
}

// Knows only the three study names, so "modelo-general" gives null here although findOrder has it.
const Order* findMarginalOrder(std::string_view name) {
  for (const Order& o : kMarginalOrders)
    if (name == o.name) return &o;
  return nullptr;
}

void printOutputFields(const Order& order, const WindowState& window, const RecordingOutputs& written,
                       std::ostream& out) {
  // This branch prints a field even when the run left it untouched, reading its text from the
  // window.
  if (order.printsOutputControls) {
    for (const ControlSpec& c : window.table().controls)
      if (c.kind == ControlKind::Output) out << toUtf8(c.name) << "=" << toUtf8(window.text(c.name)) << "\n";
    return;
  }
  // Here the text comes from what was recorded during the run, so a run that wrote no fields
  // prints nothing.
  for (const auto& [control, text] : written.written()) out << toUtf8(control) << "=" << toUtf8(text) << "\n";
}

}  // namespace simensayo
