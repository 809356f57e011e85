#include "batch/batch.h"

#include <charconv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "batch/command_line.h"
#include "batch/designs.h"
#include "batch/option_docs.h"
#include "batch/orders.h"
#include "batch/output_names.h"
#include "batch/point_reading.h"
#include "batch/recording_outputs.h"
#include "batch/recording_screen.h"
#include "batch/run_warnings.h"
#include "batch/shard_designs.h"
#include "batch/summary_csv_file.h"
#include "batch/terminal_text.h"
#include "common/interruption.h"
#include "common/platform.h"
#include "common/run_failure.h"
#include "design/control_assignment.h"
#include "design/program_version.h"
#include "design/run_options.h"
#include "effects/run_sources.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/study_inputs.h"
#include "power/power_run.h"

namespace simensayo {
namespace {

// Check boxes and options are shown by their numeric state, any other control by its text, the
// same split that --help makes for the defaults.
std::string stateText(const WindowState& w, const ControlSpec& c) {
  if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option) return std::to_string(w.state(c.name));
  return toUtf8(w.text(c.name));
}

// Sets a control from an assignment; a message when it cannot be set.
std::string apply(WindowState& w, const Assignment& a) {
  if (!w.find(a.control)) return unknownControlMessage(w, a.control) + " (véase --controles)";
  return assignControl(w, a.control, a.text);
}

// --diseno: the design's texts over the window's defaults, its options where
// the words give none. False when the file cannot be taken (said on err).
bool readDesignFile(const Order& order, WindowState& window, CommandLine& cl, std::ostream& err) {
  try {
    // Read against the table designTable picks, which can be wider than the order's own;
    // takeDesign then drops the controls this window lacks.
    const Design design = loadDesign(*cl.design, designTable(order.table()));
    takeDesign(design, order, window, cl);
    return true;
  } catch (const DesignError& e) {
    err << "simensayo-lote: " << toUtf8(fromUtf8(*cl.design));
    // A line number is printed only when the error has one: "file:12: message" with it, "file:
    // message" without.
    if (e.line() > 0) err << ":" << e.line();
    err << ": " << e.what() << "\n";
    return false;
  }
}

// --guardar-diseno: a design that cannot be written stops the run (before
// it touches any file of its own).
bool saveRunDesign(const Order& order, const WindowState& window, const CommandLine& cl, RegionalSettings regional,
                   std::ostream& err) {
  try {
    saveDesign(localFileSystem(), fromUtf8(*cl.saveDesign), window, runOptionsOf(cl, regional), designOrigin(order));
    return true;
  } catch (const RunError& e) {
    err << toUtf8(runFailedMessage(e.description())) << "\n";
    return false;
  }
}

// The design a summary used: the one --diseno read, else the one beside the
// first results file that has one (its texts and options), under the
// command line's assignments; the window's defaults without either.
bool saveSummaryDesign(const Order& order, const WindowState& window, const CommandLine& cl, RegionalSettings regional,
                       std::ostream& err) {
  if (cl.design) return saveRunDesign(order, window, cl, regional, err);
  for (const std::string& file : cl.files) {
    std::optional<ShardDesign> beside;
    try {
      beside = designBeside(file);
    } catch (const RunError&) {
      continue;
    }
    if (!beside) continue;
    WindowState used(order.table());
    CommandLine options = cl;
    takeDesign(beside->design, order, used, options);
    for (const Assignment& a : cl.assignments) (void)apply(used, a);
    const RegionalSettings own = options.decimal ? RegionalSettings::withDecimal(*options.decimal) : regional;
    return saveRunDesign(order, used, options, own, err);
  }
  return saveRunDesign(order, window, cl, regional, err);
}

// A run stopped by a signal before or while it ran: said on err, with the
// status of the signal; 0 when none stopped it.
int interruptedStatus(std::ostream& err) {
  const int cause = interruptionCause();
  if (cause == 0) return 0;
  err << "simensayo-lote: ejecución interrumpida (" << (cause == SIGTERM ? "SIGTERM" : "SIGINT")
      << "); el fichero conserva las líneas escritas hasta entonces\n";
  return kExitSignalBase + cause;
}

// A success whose output did not arrive (a closed pipe, a full disk) is not
// reported as one.
int finishOutput(std::ostream& out, std::ostream& err) {
  // Buffered text may fail only when it is written out, so the flush must come before the stream's
  // state is tested; otherwise a full disk could still end in exit 0.
  out.flush();
  if (out) return kExitSuccess;
  err << "simensayo-lote: no se ha podido escribir la salida estándar\n";
  return kExitRunFailed;
}

// A study of the trial by visits: --modelo marginal, or without --modelo a
// design (a file, not a FIFO that waits) whose first line names its window.
// A summary without either: the design beside its first results file.
bool wantsMarginalModel(const CommandLine& cl) {
  if (cl.model) return *cl.model == "marginal";
  if (!findMarginalOrder(cl.order)) return false;
  if (cl.design) return isMarginalDesign(*cl.design);
  return findOrder(cl.order)->runOnFiles && !cl.files.empty() && isMarginalDesign(cl.files.front() + ".diseno");
}

}  // namespace

int runBatch(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  auto parsed = parseCommandLine(words);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    err << "simensayo-lote: " << *message << "\n";
    return kExitUsage;
  }
  CommandLine& cl = std::get<CommandLine>(parsed);
  if (cl.version) {
    out << "simensayo-lote " << versionLine() << "\n";
    return finishOutput(out, err);
  }
  if (cl.help && cl.order.empty()) {
    printGeneralHelp(out);
    return finishOutput(out, err);
  }
  const Order* order = findOrder(cl.order);
  if (!order) {
    err << "simensayo-lote: orden desconocida: '" << cl.order << "'; las órdenes son:";
    for (const Order& o : orders()) err << " " << o.name;
    err << "\n";
    return kExitUsage;
  }
  if (cl.model && !findMarginalOrder(order->name)) {
    err << "simensayo-lote: --modelo solo vale para las órdenes";
    for (const Order& o : marginalOrders()) err << " " << o.name;
    err << "\n";
    return kExitUsage;
  }
  if (wantsMarginalModel(cl)) order = findMarginalOrder(order->name);
  if (cl.help) {
    printOrderHelp(*order, out);
    return finishOutput(out, err);
  }

  if (!order->runOnFiles && !cl.files.empty()) {
    err << "simensayo-lote: " << malformedAssignment(cl.files.front()) << "\n";
    return kExitUsage;
  }
  if (cl.withoutData && !(order->runWithOptions && order->writesReplicates)) {
    err << "simensayo-lote: --sin-datos solo vale para la orden potencia\n";
    return kExitUsage;
  }
  if (order->runOnFiles && cl.files.empty() && !cl.listControls) {
    err << "simensayo-lote: " << order->name << " necesita uno o más ficheros\n";
    return kExitUsage;
  }

  WindowState window(order->table());
  if (cl.design && !readDesignFile(*order, window, cl, err)) {
    // A design that waits to be read (a FIFO) ends with the signal.
    const int interrupted = interruptedStatus(err);
    return interrupted ? interrupted : kExitUsage;
  }
  if (cl.pointReading) pointDefaults(window);
  for (const Assignment& a : cl.assignments) {
    std::string problem = apply(window, a);
    if (!problem.empty()) {
      err << "simensayo-lote: " << problem << "\n";
      return kExitUsage;
    }
  }
  if ((cl.format || cl.replicas) && !order->writesReplicates) {
    err << "simensayo-lote: la orden " << order->name
        << " no escribe un fichero de datos: no admite --formato ni --replicas\n";
    return kExitUsage;
  }
  if (cl.format) window.setState(dataFormatName(*cl.format).option, 1);
  if (order->independentPatients) forceIndependentPatients(window);
  // Replicates of their own, each from (seed, replicate): any range of them
  // can then be written apart.
  // A window without the box (the trial by visits) has patients of their own
  // where its orders say so.
  const bool independent = window.has(u"chkEfectosIndependientes") ? window.state(u"chkEfectosIndependientes") == 1
                                                                   : order->independentPatients;
  if (cl.replicas && !cl.seed && !window.has(u"chkEfectosIndependientes") && independent) {
    err << "simensayo-lote: --replicas necesita --semilla: solo así cada réplica depende únicamente de la semilla "
           "y de su número\n";
    return kExitUsage;
  }
  if (cl.replicas && (!cl.seed || !independent)) {
    err << "simensayo-lote: --replicas necesita --semilla y chkEfectosIndependientes=1: solo "
           "así cada réplica depende únicamente de la semilla y de su número\n";
    return kExitUsage;
  }
  const LocaleSeparators locale = cl.decimal ? LocaleSeparators{} : localeSeparators();
  const RegionalSettings regional = cl.decimal ? RegionalSettings::withDecimal(*cl.decimal) : locale.regional;
  if (!locale.note.empty()) err << "simensayo-lote: aviso: " << toUtf8(locale.note) << "\n";
  const std::vector<RunFileName> fileNames = runFileNames(*order, window, cl);
  if (const std::string problem = fileNamesProblem(fileNames); !problem.empty()) {
    err << "simensayo-lote: " << problem << "\n";
    return kExitUsage;
  }
  // A design file opened while it waits (a FIFO) ends with the signal.
  auto failedToSave = [&] {
    const int interrupted = interruptedStatus(err);
    return interrupted ? interrupted : kExitRunFailed;
  };
  if (cl.listControls) {
    for (const ControlSpec& c : window.table().controls) out << toUtf8(c.name) << "=" << stateText(window, c) << "\n";
    // On stderr, so that stdout stays a list of CONTROL=TEXT lines.
    err << "simensayo-lote: separador decimal '" << toUtf8(Text(1, regional.decimal)) << "' ("
        << (cl.decimal ? "--decimal" : "configuración regional") << ")\n";
    if (cl.saveDesign && !saveRunDesign(*order, window, cl, regional, err)) return failedToSave();
    return finishOutput(out, err);
  }
  if (const std::string problem = summaryCsvProblem(*order, cl); !problem.empty()) {
    err << "simensayo-lote: " << problem << "\n";
    return kExitUsage;
  }
  if (cl.pointReading) {
    const std::vector<std::string> problems = pointReadingProblems(*order, window);
    for (const std::string& p : problems) err << "simensayo-lote: --lectura punto: " << p << "\n";
    if (!problems.empty()) return kExitUsage;
    cl.typedTexts = readAsWritten(*order, window);
  }
  if (const std::optional<RunKind> run = runOfOrder(*order);
      TextView(window.table().name) != kMarginalWindow &&
      (run == RunKind::GeneralModel || run == RunKind::Power || run == RunKind::SampleSize))
    if (const Text problem = dropoutMechanismProblem(bindGeneralModel(window)); !problem.empty()) {
      err << "simensayo-lote: " << toUtf8(problem) << "\n";
      return kExitUsage;
    }
  if (!warnBeforeRun(*order, window, regional, cl.strict, err, !cl.pointReading)) return kExitUsage;
  if (!cl.seed && order->drawsSeed) {
    // A study must be repeatable from its design: it draws the seed a run
    // given none would not have, and runs exactly as with it.
    cl.seed = drawSeed();
    err << "simensayo-lote: semilla " << *cl.seed << " (elegida al azar; repítase con --semilla " << *cl.seed << ")\n";
  }
  // The summary's design is the one it used: its texts come from the
  // designs beside its files, and it is saved once they are known.
  const bool savesAfter = order->runOnFiles != nullptr;
  if (cl.saveDesign && !savesAfter && !saveRunDesign(*order, typedWindow(window, cl), cl, regional, err))
    return failedToSave();
  printFilesWritten(fileNames, err);

  ReplicateRange range;
  if (cl.replicas) range = {cl.replicas->first, cl.replicas->second};
  RunSources sources(cl.seed, independent, range);
  RecordingScreen screen;
  RecordingOutputs outputs(window);
  RunEnvironment env{
      screen, outputs, sources.random(), sources.generators(), localFileSystem(), regional, sources.replicates()};

  const bool ok = order->runOnFiles       ? order->runOnFiles(window, env, cl.files, cl, err)
                  : order->runWithOptions ? order->runWithOptions(window, env, cl)
                                          : order->run(window, env);
  if (ok && cl.saveDesign && savesAfter && !saveSummaryDesign(*order, typedWindow(window, cl), cl, regional, err))
    return failedToSave();
  if (ok) {
    printOutputFields(*order, window, outputs, out);
    for (const Text& m : screen.messages()) out << toUtf8(m) << "\n";
    return finishOutput(out, err);
  }
  for (const Text& m : screen.messages()) err << terminalText(toUtf8(m)) << "\n";
  if (const int interrupted = interruptedStatus(err)) return interrupted;
  return kExitRunFailed;
}

}  // namespace simensayo
