#pragma once
// The batch command's options as its users read about them: the one list
// that --help, an order's --help, the manual page and the shell completion
// are made from.

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "batch/orders.h"

namespace simensayo {

struct OptionDoc {
  const char* name;      // "--semilla"
  const char* argument;  // "N"; empty when the option takes none
  const char* text;      // Spanish, lines separated by '\n'
  // Whether the order takes it; null: every order.
  bool (*takenBy)(const Order& order) = nullptr;
  // The words the argument is one of, from their own table (the data
  // formats' words for --formato); null: any text. The help, the manual
  // page and the completion show them.
  std::vector<std::string> (*values)() = nullptr;
  // The text made from the argument's table (each data format named, the
  // default marked), in place of `text`; null: `text`.
  std::string (*describe)() = nullptr;
};

// What the help and the manual page say of the option.
std::string optionText(const OptionDoc& option);

// The argument as the help shows it: the words it is one of ("texto|csv"),
// or its placeholder ("N").
std::string optionArgument(const OptionDoc& option);

std::span<const OptionDoc> optionDocs();
bool takesOption(const Order& order, const OptionDoc& option);

// What `simensayo-lote --help` prints.
void printGeneralHelp(std::ostream& out);
// What `simensayo-lote ORDER --help` prints: the order, its options, the
// controls of its window with their captions and defaults.
void printOrderHelp(const Order& order, std::ostream& out);

}  // namespace simensayo
