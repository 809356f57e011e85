/*
 * Vets the path given to --resumen-csv before a run, and writes the summary there once it is
 * known. The check returns the message of the first problem it meets, or an empty string: the
 * order comes first, then the path itself, then collisions with files that the order reads or
 * writes. It creates and opens nothing, so the later write can still fail on its own.
 */
#include "batch/summary_csv_file.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "analysis/power_summary_csv.h"
#include "design/design_file.h"

namespace simensayo {
namespace {

namespace fs = std::filesystem;

// Whether two names are one file: the same path once made absolute and
// normal, or, for files that exist, the same file (a link).
bool sameFile(const std::string& a, const std::string& b) {
  // The error_code overloads report a path that cannot be examined through ec instead of throwing.
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  // At least one file does not exist yet, so the names are compared: weakly_canonical resolves the
  // part that exists and normalises the rest, which makes x/../r.csv equal to r.csv.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa == pb;
}

}  // namespace

std::string summaryCsvProblem(const Order& order, const CommandLine& options, const WindowState& window) {
  if (!options.summaryCsv) return {};
  const std::string_view name = order.name;
  if (name != "potencia" && name != "resumen-potencia" && name != "tamano-muestral")
    return "--resumen-csv solo vale para las órdenes potencia, resumen-potencia y tamano-muestral";
  const std::string& path = *options.summaryCsv;
  if (path.empty()) return "--resumen-csv necesita el nombre de un fichero";
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "--resumen-csv: '" + path + "' es una carpeta";
  // A bare name such as r.csv has an empty parent path, which stands for the current folder.
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) return "--resumen-csv: la carpeta de '" + path + "' no existe";
  const bool exists = fs::exists(path, ec);
  // An existing file needs write permission itself; a new one needs write and search permission on
  // its folder, where the entry will be created.
  if (exists ? access(path.c_str(), W_OK) != 0 : access(folder.c_str(), W_OK | X_OK) != 0)
    return "--resumen-csv: no se puede escribir '" + path + "'";
  // An empty other name means no file, so it never clashes.
  auto clash = [&](const std::string& other, const std::string& what) {
    return !other.empty() && sameFile(path, other) ? "--resumen-csv: '" + path + "' es " + what : std::string();
  };
  if (name == "potencia") {
    for (auto [control, what] : {std::pair{u"txtResultados", "el fichero de resultados (txtResultados)"},
                                 {u"txtBaseDatos", "el fichero de datos (txtBaseDatos)"}}) {
      if (!window.has(control)) continue;
      // Without data, the name in txtBaseDatos is not held against the CSV.
      if (TextView(control) == u"txtBaseDatos" && options.withoutData) continue;
      if (std::string problem = clash(systemBytes(window.text(control)), what); !problem.empty()) return problem;
    }
    // The study leaves its design there before the summary is written.
    if (window.has(u"txtResultados"))
      if (std::string problem = clash(systemBytes(designPathBeside(window.text(u"txtResultados"))),
                                      "el diseño que el estudio deja junto a su fichero de resultados");
          !problem.empty())
        return problem;
  } else if (name == "tamano-muestral") {
    if (std::string problem = clash(systemBytes(window.text(u"txtCurva")), "el fichero de la curva (txtCurva)");
        !problem.empty())
      return problem;
    if (std::string problem = clash(systemBytes(designPathBeside(window.text(u"txtCurva"))),
                                    "el diseño que la curva deja junto a su fichero");
        !problem.empty())
      return problem;
  } else {
    for (const std::string& file : options.files) {
      if (std::string problem = clash(file, "uno de los ficheros de resultados que se leen"); !problem.empty())
        return problem;
      // The design's name is refused even when no design exists beside the results file.
      if (std::string problem = clash(file + ".diseno", "el diseño de uno de los ficheros de resultados que se leen");
          !problem.empty())
        return problem;
    }
  }
  return {};
}

void writeSummaryCsv(FileSystem& files, const std::string& path, const PowerSummary& summary) {
  TextFile file(openTypedPath(files, fromUtf8(path), u"--resumen-csv"));
  const std::string text = powerSummaryCsv(summary);
  file.writeBytes(text.data(), text.size());
  file.close();
}

}  // namespace simensayo
