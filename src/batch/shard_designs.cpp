/*
 * Finds and loads the design stored beside a results file. The window named at the start of the
 * design selects the control table it is loaded with, and a DesignError becomes a run error that
 * says where the trouble is.
 */
#include "batch/shard_designs.h"

#include <filesystem>
#include <fstream>

#include "batch/designs.h"
#include "batch/point_reading.h"
#include "batch/power_summary_order.h"
#include "common/platform.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "general_model/study_inputs.h"
#include "power/power_study.h"

namespace simensayo {

bool isMarginalDesign(const std::string& path) {
  std::error_code error;
  // This test precedes the open because opening a FIFO would wait for a writer.
  if (!std::filesystem::is_regular_file(systemPath(path), error)) return false;
  std::ifstream in(systemPath(path), std::ios::binary);
  std::string first(512, '\0');
  in.read(first.data(), static_cast<std::streamsize>(first.size()));
  // A file shorter than the buffer would otherwise leave trailing NULs in the text that
  // designWindow examines.
  first.resize(static_cast<size_t>(in.gcount()));
  return designWindow(first) == toUtf8(kMarginalWindow);
}

std::optional<ShardDesign> designBeside(const std::string& results) {
  const std::string path = results + ".diseno";
  std::error_code ec;
  // A link to nowhere is no design; anything else there must be one.
  if (!std::filesystem::exists(systemPath(path), ec)) return std::nullopt;
  try {
    if (std::filesystem::is_directory(systemPath(path), ec)) throw DesignError(0, "es una carpeta, no un diseño");
    ShardDesign shard{results, path,
                      loadDesign(path, isMarginalDesign(path) ? designTable(marginalPowerTable())
                                                              : designTable(powerSummaryTable()))};
    // A study run with --lectura punto wrote its numbers with a point.
    if (shard.design.options.pointReading) readDesignAsWritten(shard.design.window);
    return shard;
  } catch (const DesignError& e) {
    std::string where = path;
    if (e.line() > 0) where += ", línea " + std::to_string(e.line());
    // Messages of the whole file name it already.
    const std::string what = e.what();
    fail(ErrorKind::TypeMismatch,
         fromUtf8(e.line() == 0 && what.find(path) != std::string::npos ? what : where + ": " + what));
  }
}

}  // namespace simensayo
