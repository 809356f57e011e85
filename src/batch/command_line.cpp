#include "batch/command_line.h"

#include <charconv>

namespace simensayo {
namespace {

// The value of "--name VALUE" or "--name=VALUE"; false when it is missing.
bool optionValue(const std::vector<std::string>& words, size_t& i, const std::string& name,
                 std::string& value) {
  const std::string& w = words[i];
  if (w.size() > name.size() && w[name.size()] == '=') {
    value = w.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= words.size()) return false;
  value = words[++i];
  return true;
}

bool isOption(const std::string& w, const std::string& name) {
  return w == name || w.rfind(name + "=", 0) == 0;
}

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
    } else if (isOption(w, "--semilla")) {
      if (!optionValue(words, i, "--semilla", value)) return "--semilla necesita un valor";
      uint64_t seed = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
        return "--semilla necesita un número entero entre 0 y 18446744073709551615, no '" +
               value + "'";
      cl.seed = seed;
    } else if (isOption(w, "--replicas")) {
      if (!optionValue(words, i, "--replicas", value)) return "--replicas necesita un valor";
      int first = 0, last = 0;
      const char* const end = value.data() + value.size();
      auto [dash, ec1] = std::from_chars(value.data(), end, first);
      bool ok = ec1 == std::errc() && dash != end && *dash == '-';
      if (ok) {
        auto [ptr, ec2] = std::from_chars(dash + 1, end, last);
        ok = ec2 == std::errc() && ptr == end && dash + 1 != end;
      }
      if (!ok || first < 1 || last < first || last > 32767)
        return "--replicas necesita un intervalo A-B de réplicas, con 1 <= A <= B <= 32767, no '" +
               value + "'";
      cl.replicas = std::pair{first, last};
    } else if (isOption(w, "--formato")) {
      if (!optionValue(words, i, "--formato", value)) return "--formato necesita un valor";
      cl.format = dataFormatOfWord(value);
      if (!cl.format) return "--formato admite " + dataFormatWords() + ", no '" + value + "'";
    } else if (isOption(w, "--decimal")) {
      if (!optionValue(words, i, "--decimal", value)) return "--decimal necesita un valor";
      if (value != "," && value != ".") return "--decimal admite ',' o '.', no '" + value + "'";
      cl.decimal = value == "," ? u',' : u'.';
    } else if (w.rfind("--", 0) == 0) {
      return "opción desconocida: " + w;
    } else if (cl.order.empty() && w.find('=') == std::string::npos) {
      cl.order = w;
    } else {
      size_t eq = w.find('=');
      if (eq == std::string::npos) {
        cl.files.push_back(w);
        continue;
      }
      if (eq == 0) return malformedAssignment(w);
      cl.assignments.push_back({fromUtf8(w.substr(0, eq)), fromUtf8(w.substr(eq + 1))});
    }
  }
  if (!cl.help && cl.order.empty()) return "falta la orden (véase --help)";
  return cl;
}

}  // namespace simensayo
