// The results file of a power study (resumen-potencia reads any file it is
// given): the reader either reads rows or names what is wrong; rows it read
// write back to a file that reads to the same rows.

#include <cstdint>
#include <sstream>
#include <string>

#include "analysis/power_results.h"
#include "fuzz_support.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<PowerResultRow> rows;
  try {
    rows = readPowerResults(in);
  } catch (const ResultsFileError&) {
    return 0;
  }
  std::string again = powerResultsHeaderLine();
  for (const PowerResultRow& r : rows) again += powerResultLine(r);
  std::istringstream back(again);
  std::vector<PowerResultRow> reread;
  try {
    reread = readPowerResults(back);
  } catch (const ResultsFileError&) {
    fuzzing::finding("rows that were read do not read back");
  }
  if (reread.size() != rows.size()) fuzzing::finding("rows that were read read back to another count");
  for (size_t i = 0; i < rows.size(); ++i)
    if (powerResultLine(reread[i]) != powerResultLine(rows[i])) fuzzing::finding("a row reads back to another");
  return 0;
}
