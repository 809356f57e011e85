/*
 * Checks the file name given to --resumen-csv and later writes the summary there. The check
 * returns a message rather than throwing, and an empty string means that nothing is wrong.
 */
#include "batch/summary_csv_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "analysis/power_summary_csv.h"
#include "common/platform.h"
#include "design/design_file.h"

namespace simensayo {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string summaryCsvProblem(const Order& order, const CommandLine& options) {
  if (!options.summaryCsv) return {};
  const std::string_view name = order.name;
  if (name != "potencia" && name != "resumen-potencia" && name != "tamano-muestral")
    return "--resumen-csv solo vale para las órdenes potencia, resumen-potencia y tamano-muestral";
  const std::string& path = *options.summaryCsv;
  if (path.empty()) return "--resumen-csv necesita el nombre de un fichero";
  // With an error code the file queries below answer false on failure instead of throwing.
  std::error_code ec;
  const fs::path file = systemPath(path);
  if (fs::is_directory(file, ec)) return "--resumen-csv: '" + path + "' es una carpeta";
  fs::path folder = file.parent_path();
  // A bare name such as "resumen.csv" has an empty parent path, which stands for the current
  // folder.
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) return "--resumen-csv: la carpeta de '" + path + "' no existe";
  const bool exists = fs::exists(file, ec);
  // An existing file is tested itself; for a new one it is the folder that must accept it.
  if (!mayWrite(exists ? file : folder, exists)) return "--resumen-csv: no se puede escribir '" + path + "'";
  return {};
}

void writeSummaryCsv(FileSystem& files, const std::string& path, const PowerSummary& summary) {
  writeWholeFile(files, fromUtf8(path), u"--resumen-csv", powerSummaryCsv(summary));
}

}  // namespace simensayo
