#pragma once
// The options of a run besides its window's texts: what the batch command's
// --semilla, --decimal, --replicas, --formato and --sin-datos say, and what a
// design file keeps of them. Unset means "as the run would choose": no seed,
// the locale's separator, every replicate, the window's format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/data_format.h"

namespace simensayo {

struct RunOptions {
  std::optional<uint64_t> seed;
  std::optional<char16_t> decimal;              // u',' or u'.'
  std::optional<std::pair<int, int>> replicas;  // first..last, 1 <= first <= last (32-bit)
  std::optional<DataFormat> format;             // --formato: the data file's kind
  bool withoutData = false;                     // the power study writes no data file
  bool pointReading = false;                    // --lectura punto: numbers written with a point
};

// The values as the batch command takes them; a Spanish message that names
// the option otherwise.
std::variant<uint64_t, std::string> parseSeed(std::string_view text);
std::variant<std::pair<int, int>, std::string> parseReplicaRange(std::string_view text);
std::variant<DataFormat, std::string> parseFormat(std::string_view text);
std::variant<char16_t, std::string> parseDecimal(std::string_view text);
// --lectura: "punto", the one reading it names (true).
std::variant<bool, std::string> parseNumberReading(std::string_view text);

// A seed for a run given none, from the clock and the process id, in
// 1..999999999 so that it is easily noted and typed.
uint64_t drawSeed();

}  // namespace simensayo
