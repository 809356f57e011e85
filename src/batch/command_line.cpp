/*
 * Turns the batch command's words into a CommandLine in one pass from left to right, or into the
 * message for the first word that cannot be taken. A word is tried as a flag, then as an option
 * with a value, then as the order, and last as an assignment or a file. Options may stand before
 * or after the order, and one given twice keeps its last value. Whether the options suit the order
 * or each other is left to runBatch.
 */
#include "batch/command_line.h"

#include "design/run_options.h"

namespace simensayo {
namespace {

// The value of "--name VALUE" or "--name=VALUE"; false when it is missing.
bool optionValue(const std::vector<std::string>& words, size_t& i, const std::string& name, std::string& value) {
  const std::string& w = words[i];
  // The size test keeps the index in range. "--semilla=7" gives "7", and "--semilla=" gives an
  // empty value that still counts as present.
  if (w.size() > name.size() && w[name.size()] == '=') {
    value = w.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= words.size()) return false;
  // Moves the caller's index too, so the loop does not meet the value again as a word of its own.
  // The next word is taken whatever it looks like, even with leading dashes.
  value = words[++i];
  return true;
}

// The "=" keeps longer names apart: "--semillas" is no "--semilla" and ends as an unknown option.
bool isOption(const std::string& w, const std::string& name) { return w == name || w.rfind(name + "=", 0) == 0; }

}  // namespace

std::string malformedAssignment(const std::string& word) {
  return "asignación mal formada: '" + word + "' (se espera CONTROL=TEXTO)";
}

std::variant<CommandLine, std::string> parseCommandLine(const std::vector<std::string>& words) {
  CommandLine cl;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::string value;
    if (w == "--help" || w == "-h" || w == "--ayuda") {
      cl.help = true;
    } else if (w == "--controles") {
      cl.listControls = true;
    } else if (w == "--sin-datos") {
      cl.withoutData = true;
    } else if (w == "--version") {
      cl.version = true;
    } else if (w == "--estricto") {
      cl.strict = true;
    } else if (isOption(w, "--semilla")) {
      if (!optionValue(words, i, "--semilla", value)) return "--semilla necesita un valor";
      auto seed = parseSeed(value);
      if (auto* message = std::get_if<std::string>(&seed)) return *message;
      cl.seed = std::get<uint64_t>(seed);
    } else if (isOption(w, "--replicas")) {
      if (!optionValue(words, i, "--replicas", value)) return "--replicas necesita un valor";
      auto range = parseReplicaRange(value);
      if (auto* message = std::get_if<std::string>(&range)) return *message;
      cl.replicas = std::get<std::pair<int, int>>(range);
    } else if (isOption(w, "--resumen-csv")) {
      if (!optionValue(words, i, "--resumen-csv", value)) return "--resumen-csv necesita un nombre de fichero";
      cl.summaryCsv = value;
    } else if (isOption(w, "--formato")) {
      if (!optionValue(words, i, "--formato", value)) return "--formato necesita un valor";
      cl.format = dataFormatOfWord(value);
      if (!cl.format) return "--formato admite " + dataFormatWords() + ", no '" + value + "'";
    } else if (isOption(w, "--decimal")) {
      if (!optionValue(words, i, "--decimal", value)) return "--decimal necesita un valor";
      auto decimal = parseDecimal(value);
      if (auto* message = std::get_if<std::string>(&decimal)) return *message;
      cl.decimal = std::get<char16_t>(decimal);
    } else if (isOption(w, "--lectura")) {
      if (!optionValue(words, i, "--lectura", value)) return "--lectura necesita un valor";
      auto reading = parseNumberReading(value);
      if (auto* message = std::get_if<std::string>(&reading)) return *message;
      cl.pointReading = true;
    } else if (isOption(w, "--modelo")) {
      if (!optionValue(words, i, "--modelo", value)) return "--modelo necesita un valor";
      if (value != "general" && value != "marginal") return "--modelo admite general o marginal, no '" + value + "'";
      cl.model = value;
    } else if (isOption(w, "--diseno")) {
      // The empty test catches "--diseno=", which optionValue accepts.
      if (!optionValue(words, i, "--diseno", value) || value.empty()) return "--diseno necesita un fichero";
      cl.design = value;
    } else if (isOption(w, "--guardar-diseno")) {
      if (!optionValue(words, i, "--guardar-diseno", value) || value.empty())
        return "--guardar-diseno necesita un fichero";
      cl.saveDesign = value;
    } else if (w.rfind("--", 0) == 0) {
      // Must follow the known options; it also stops "--x=1" from passing as an assignment.
      return "opción desconocida: " + w;
    } else if (cl.order.empty() && w.find('=') == std::string::npos) {
      // Assignments may come before the order, since a word with '=' never becomes it.
      cl.order = w;
    } else {
      size_t eq = w.find('=');
      if (eq == std::string::npos) {
        cl.files.push_back(w);
        continue;
      }
      if (eq == 0) return malformedAssignment(w);
      // Splits at the first '=': "a=b=c" sets a to "b=c", and "a=" sets it to an empty text.
      cl.assignments.push_back({fromUtf8(w.substr(0, eq)), fromUtf8(w.substr(eq + 1))});
    }
  }
  // Help and version are answered without an order; --controles still needs one.
  if (!cl.help && !cl.version && cl.order.empty()) return "falta la orden (véase --help)";
  return cl;
}

}  // namespace simensayo
