#pragma once
// The batch command's words:
//   simensayo-lote ORDER [--semilla N] [--replicas A-B] [--formato texto|csv] [--decimal ,|.]
//                  [--lectura punto] [--controles] [--sin-datos] [--estricto] [--resumen-csv FILE]
//                  [--diseno FILE] [--guardar-diseno FILE] [--modelo general|marginal]
//                  [CONTROL=TEXT ...] [FILE ...]

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/data_format.h"
#include "common/text.h"

namespace simensayo {

struct Assignment {
  Text control;  // "txtVisita(1)"
  Text text;     // may be empty
};

struct CommandLine {
  bool help = false;
  bool version = false;  // --version
  bool listControls = false;
  std::string order;
  std::optional<uint64_t> seed;
  // --replicas A-B: only replicates A to B of a seeded run of independent
  // replicates (orders that walk replicates read it from here).
  std::optional<std::pair<int, int>> replicas;
  std::optional<DataFormat> format;  // --formato
  std::optional<char16_t> decimal;
  bool withoutData = false;               // --sin-datos: the power run writes no data file
  std::optional<std::string> design;      // --diseno: read before the assignments
  std::optional<std::string> saveDesign;  // --guardar-diseno: the design the run uses
  bool strict = false;                    // --estricto: a field read as something else is a usage error
  std::optional<std::string> summaryCsv;  // --resumen-csv FILE: the power summary as CSV
  // --modelo general|marginal: the design a study's orders take (the general
  // model's window, or the trial by visits'); none: the general model, or
  // the window a --diseno file names.
  std::optional<std::string> model;
  // --lectura punto: every numeric text as a program writes numbers (a point,
  // no group separator, an optional exponent), checked before the run.
  bool pointReading = false;
  std::vector<Assignment> assignments;
  // Under --lectura punto, the texts as typed of the controls the run reads
  // in a form of its own (batch/point_reading.h): what its designs record.
  std::vector<Assignment> typedTexts;
  std::vector<std::string> files;  // words without '=' after the order, for orders that read files
};

// The message for a word that is neither an assignment nor, for the order, a file.
std::string malformedAssignment(const std::string& word);

// The parsed words, or a message that says what is wrong with them.
std::variant<CommandLine, std::string> parseCommandLine(const std::vector<std::string>& words);

}  // namespace simensayo
