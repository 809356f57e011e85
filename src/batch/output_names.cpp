/*
 * Lists the files a run will touch, looks for two entries that are the same file, and announces
 * the paths that came from a design. runFileNames builds the list from the window and the command
 * line, giving each entry a role. The other two functions work from that list alone, and the roles
 * decide which pairs may coincide and which entries count as written. The list must be built after
 * the design and the assignments are in the window, since it reads paths from there.
 */
#include "batch/output_names.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/output_file.h"
#include "common/platform.h"
#include "design/design_file.h"
#include "scripts/script_files.h"

namespace simensayo {
namespace {

using Role = RunFileName::Role;

bool assigned(const CommandLine& options, TextView control) {
  return std::any_of(options.assignments.begin(), options.assignments.end(),
                     [&](const Assignment& a) { return a.control == control; });
}

// Two files the run may name alike: a design over the design it read (a
// study run again from the design beside its results), or the design
// --guardar-diseno saves over the one the study leaves beside its results
// (the same bytes).
bool mayBeOne(Role a, Role b) {
  // Tries both orders, so callers need not care which role comes first.
  auto pair = [&](Role x, Role y) { return (a == x && b == y) || (a == y && b == x); };
  return pair(Role::Beside, Role::ReadDesign) || pair(Role::Beside, Role::SavedDesign);
}

bool isOption(Role r) { return r == Role::SavedDesign || r == Role::SummaryCsv; }
bool isRead(Role r) { return r == Role::ReadDesign || r == Role::Input || r == Role::InputDesign; }

}  // namespace

std::vector<RunFileName> runFileNames(const Order& order, const WindowState& window, const CommandLine& options) {
  std::vector<RunFileName> names;
  const std::string_view orderName = order.name;
  auto control = [&](Role role, TextView c, std::string what, Text path) {
    // A path counts as the design's when --diseno was given and no assignment in the words names
    // its control.
    names.push_back({role, std::move(path), toUtf8(c), std::move(what), options.design && !assigned(options, c)});
  };
  auto controlFile = [&](TextView c, std::string what) {
    // Windows differ in their controls, so one that lacks this control adds no entry.
    if (window.has(c)) control(Role::Own, c, std::move(what), window.text(c));
  };
  // With --sin-datos no data file is written, so its name cannot clash.
  if (order.writesReplicates && !options.withoutData)
    controlFile(u"txtBaseDatos", "el fichero de datos (txtBaseDatos)");
  if (orderName == "potencia" && window.has(u"txtResultados")) {
    controlFile(u"txtResultados", "el fichero de resultados (txtResultados)");
    control(Role::Beside, u"txtResultados", "el diseño que el estudio deja junto a su fichero de resultados",
            designPathBeside(window.text(u"txtResultados")));
  }
  if (orderName == "tamano-muestral" && window.has(u"txtCurva")) {
    controlFile(u"txtCurva", "el fichero de la curva (txtCurva)");
    control(Role::Beside, u"txtCurva", "el diseño que la curva deja junto a su fichero",
            designPathBeside(window.text(u"txtCurva")));
  }
  if (orderName == "scripts" && window.has(u"txtPath"))
    for (const char16_t* script : {kCondicioFile, kInicialitzacioFile, kIteracioFile, kTempsSaltFile})
      control(Role::Own, u"txtPath", "el script " + toUtf8(TextView(script)) + " (txtPath)",
              window.text(u"txtPath") + Text(script));
  // Entries made from option words leave fromDesign at its default, false.
  if (options.saveDesign)
    names.push_back(
        {Role::SavedDesign, fromUtf8(*options.saveDesign), "--guardar-diseno", "el diseño de --guardar-diseno"});
  if (options.summaryCsv)
    names.push_back({Role::SummaryCsv, fromUtf8(*options.summaryCsv), "--resumen-csv", "el resumen de --resumen-csv"});
  if (options.design)
    names.push_back({Role::ReadDesign, fromUtf8(*options.design), "--diseno", "el diseño que se lee (--diseno)"});
  if (order.runOnFiles)
    for (const std::string& file : options.files) {
      names.push_back({Role::Input, fromUtf8(file), file, "uno de los ficheros de resultados que se leen"});
      // For results in "r.csv" the design looked for is "r.csv.diseno".
      names.push_back({Role::InputDesign, fromUtf8(file + ".diseno"), file + ".diseno",
                       "el diseño de uno de los ficheros de resultados que se leen"});
    }
  return names;
}

// Returns the message for the first clash found, or an empty string. The outer loop takes only
// written files, the inner one all of them. Two options' files meet twice, as (i, j) and (j, i),
// and i < j keeps one; an option against the run's own file is caught when the option is the outer
// entry.
std::string fileNamesProblem(const std::vector<RunFileName>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const RunFileName& a = names[i];
    if (isRead(a.role)) continue;
    for (size_t j = 0; j < names.size(); ++j) {
      const RunFileName& b = names[j];
      if (i == j || mayBeOne(a.role, b.role)) continue;
      // The run's own files among themselves are the run's to refuse; an
      // option's file is checked once against each other written file.
      const bool checked = isRead(b.role) || (isOption(a.role) && (!isOption(b.role) || i < j));
      // The comparison of files comes last, after the cheaper tests and once both paths are known
      // not to be empty.
      if (!checked || a.path.empty() || b.path.empty() || !namesOneFile(a.path, b.path)) continue;
      const std::string path = "'" + toUtf8(a.path) + "'";
      // A clash with an option opens with that option's name; otherwise a written file is also
      // read, and the message names its control.
      return isOption(a.role) ? a.name + ": " + path + " es " + b.what
                              : path + " (" + a.name + ") es " + b.what + ": la ejecución lo leería y lo escribiría";
    }
  }
  return {};
}

void printFilesWritten(const std::vector<RunFileName>& names, std::ostream& out) {
  // One written path taken from the design is enough to list them all, including those given in
  // the words.
  const bool fromDesign = std::any_of(names.begin(), names.end(), [](const RunFileName& n) {
    return n.fromDesign && !isRead(n.role) && n.role != Role::SavedDesign && n.role != Role::SummaryCsv;
  });
  if (!fromDesign) return;
  for (const RunFileName& n : names) {
    if (isRead(n.role)) continue;
    std::error_code ec;
    // The error_code overload reports failure without throwing, and normalizing drops parts such
    // as "./" from the path shown.
    const std::filesystem::path whole = std::filesystem::absolute(systemPath(n.path), ec).lexically_normal();
    out << "simensayo-lote: escribe " << n.what << ": " << toUtf8(fromUtf8(whole.string()))
        << (n.fromDesign ? " (del diseño)" : "") << "\n";
  }
}

}  // namespace simensayo
