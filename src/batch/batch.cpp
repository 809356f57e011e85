#include "batch/batch.h"

#include <charconv>
#include <csignal>
#include <optional>

#include "batch/command_line.h"
#include "batch/orders.h"
#include "batch/recording_outputs.h"
#include "batch/recording_screen.h"
#include "common/interruption.h"
#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "numerics/random_source.h"
#include "power/power_run.h"

namespace simensayo {
namespace {

void printHelp(std::ostream& out) {
  out << "Uso: simensayo-lote ORDEN [--semilla N] [--replicas A-B] [--formato " << dataFormatWords("", "|") << "]\n"
         "                      [--decimal ,|.] [--controles] [--sin-datos] [CONTROL=TEXTO ...]\n"
         "                      [FICHERO ...]\n\n"
         "Ejecuta sin ventanas lo que hace el botón de una ventana, partiendo de los textos\n"
         "iniciales de esa ventana.\n\n"
         "Órdenes:\n";
  for (const Order& o : orders()) out << "  " << o.name << "\t" << o.summary << "\n";
  out << "\nOpciones:\n"
         "  CONTROL=TEXTO     pone TEXTO en el control antes de ejecutar; elementos de\n"
         "                    matriz como NOMBRE(i): 'txtVisita(1)=2'. Casillas: 0, 1 o 2;\n"
         "                    'optTipusMatriu(1)=1' elige \"Covarianzas\".\n"
         "  --semilla N       mismos N y textos, mismos ficheros byte a byte\n"
         "  --replicas A-B    solo las réplicas A a B (con --semilla y\n"
         "                    chkEfectosIndependientes=1): los trozos de un estudio\n"
      << "  --formato F       fichero de datos en " << kDataFormats[0].word << " (por omisión)"
      << (std::size(kDataFormats) > 2 ? ", " : " o ") << dataFormatWords("", " o ", 1) << "\n"
         "  --decimal , | .   separador decimal (el de miles es el otro); por omisión, el\n"
         "                    de la configuración regional del usuario\n"
         "  --controles       muestra los controles de la ventana con sus textos y no ejecuta\n"
         "  --sin-datos       potencia: ajusta las réplicas sin escribir el fichero de datos\n"
         "  --help            esta ayuda\n\n"
         "Salida: 0 y los campos de salida escritos (CONTROL=TEXTO) si la ejecución termina\n"
         "bien; 1 y el mensaje de error si falla; 2 si las palabras no son válidas.\n";
}

std::string stateText(const WindowState& w, const ControlSpec& c) {
  if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Option)
    return std::to_string(w.state(c.name));
  return toUtf8(w.text(c.name));
}

// Sets a control from an assignment; a message when it cannot be set.
std::string apply(WindowState& w, const Assignment& a) {
  const ControlSpec* info = w.find(a.control);
  if (!info)
    return "la ventana " + toUtf8(w.table().name) + " no tiene el control '" +
           toUtf8(a.control) + "' (véase --controles)";
  if (info->kind == ControlKind::CheckBox || info->kind == ControlKind::Option) {
    const int highest = info->kind == ControlKind::CheckBox ? 2 : 1;
    if (a.text.size() != 1 || a.text[0] < u'0' || a.text[0] > u'0' + highest)
      return toUtf8(a.control) + (info->kind == ControlKind::CheckBox
                                      ? " es una casilla: admite 0, 1 o 2"
                                      : " es una opción: admite 0 o 1");
    w.setState(a.control, a.text[0] - u'0');
    return {};
  }
  w.setText(a.control, a.text);
  return {};
}

// A success whose output did not arrive (a closed pipe, a full disk) is not
// reported as one.
int finishOutput(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return kExitSuccess;
  err << "simensayo-lote: no se ha podido escribir la salida estándar\n";
  return kExitRunFailed;
}

}  // namespace

int runBatch(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  auto parsed = parseCommandLine(words);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    err << "simensayo-lote: " << *message << "\n";
    return kExitUsage;
  }
  const CommandLine& cl = std::get<CommandLine>(parsed);
  if (cl.help) {
    printHelp(out);
    return finishOutput(out, err);
  }
  const Order* order = findOrder(cl.order);
  if (!order) {
    err << "simensayo-lote: orden desconocida: '" << cl.order << "'; las órdenes son:";
    for (const Order& o : orders()) err << " " << o.name;
    err << "\n";
    return kExitUsage;
  }

  if (!order->runOnFiles && !cl.files.empty()) {
    err << "simensayo-lote: " << malformedAssignment(cl.files.front()) << "\n";
    return kExitUsage;
  }
  if (cl.withoutData && !order->runWithOptions) {
    err << "simensayo-lote: --sin-datos solo vale para la orden potencia\n";
    return kExitUsage;
  }
  if (order->runOnFiles && cl.files.empty() && !cl.listControls) {
    err << "simensayo-lote: " << order->name << " necesita uno o más ficheros\n";
    return kExitUsage;
  }

  WindowState window(order->table());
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
  const bool independent =
      window.has(u"chkEfectosIndependientes") && window.state(u"chkEfectosIndependientes") == 1;
  if (cl.replicas && (!cl.seed || !independent)) {
    err << "simensayo-lote: --replicas necesita --semilla y chkEfectosIndependientes=1: solo "
           "así cada réplica depende únicamente de la semilla y de su número\n";
    return kExitUsage;
  }
  const RegionalSettings regional =
      cl.decimal ? RegionalSettings::withDecimal(*cl.decimal) : regionalSettingsFromLocale();
  if (cl.listControls) {
    for (const ControlSpec& c : window.table().controls)
      out << toUtf8(c.name) << "=" << stateText(window, c) << "\n";
    // On stderr, so that stdout stays a list of CONTROL=TEXT lines.
    err << "simensayo-lote: separador decimal '" << toUtf8(Text(1, regional.decimal)) << "' ("
        << (cl.decimal ? "--decimal" : "configuración regional") << ")\n";
    return finishOutput(out, err);
  }

  SystemClock systemClock;
  SequenceClock sequenceClock(cl.seed.value_or(0) * 0x9E3779B97F4A7C15ULL);
  Clock& clock = cl.seed ? static_cast<Clock&>(sequenceClock) : systemClock;
  UniformSource random(clock, cl.seed ? UniformSource::mix(*cl.seed)
                                      : UniformSource::unseededStart(systemClock));
  JacobiGeneratorFactory generators(cl.seed ? UniformSource::mix(*cl.seed ^ 0xC0FFEE)
                                            : UniformSource::mix(systemClock.ticks()));
  std::optional<ReplicateStreams> streams;
  if (cl.seed && independent) {
    ReplicateRange range;
    if (cl.replicas) range = {cl.replicas->first, cl.replicas->second};
    streams.emplace(*cl.seed, random, sequenceClock, range);
  }
  RecordingScreen screen;
  RecordingOutputs outputs(window);
  RunEnvironment env{screen,
                     outputs,
                     random,
                     generators,
                     localFileSystem(),
                     regional,
                     streams ? &*streams : nullptr};

  const bool ok = order->runOnFiles       ? order->runOnFiles(window, env, cl.files)
                  : order->runWithOptions ? order->runWithOptions(window, env, cl)
                                          : order->run(window, env);
  if (ok) {
    printOutputFields(*order, window, outputs, out);
    for (const Text& m : screen.messages()) out << toUtf8(m) << "\n";
    return finishOutput(out, err);
  }
  for (const Text& m : screen.messages()) err << toUtf8(m) << "\n";
  if (const int cause = interruptionCause(); cause != 0) {
    err << "simensayo-lote: ejecución interrumpida (" << (cause == SIGTERM ? "SIGTERM" : "SIGINT")
        << "); el fichero conserva las líneas escritas hasta entonces\n";
    return kExitSignalBase + cause;
  }
  return kExitRunFailed;
}

}  // namespace simensayo
