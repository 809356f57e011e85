#pragma once
// What the general model's format objects take from a run to write its
// file: the regional decimal separator, the dropout text as typed (the text
// file's header) and each visit's time as the CSV file writes it.

#include <array>
#include <string>

#include "common/text.h"

namespace simensayo {

struct GeneralModelFormatContext {
  char decimal = ',';
  Text dropoutText;
  // Shortest decimal text with a point; empty where the time cannot be read.
  std::array<std::string, 10> timeTexts;
};

}  // namespace simensayo
