#pragma once
// Numbers inside error messages carry the separators of the run that fails
// ("de -32.768 a 32.767" under a decimal comma, "de -32,768 a 32,767" under a
// decimal point). A run sets its settings for as long as it runs; a process
// runs one run at a time, and any thread of the run reads them. Outside a run
// the comma form holds.

#include <cstdint>

#include "common/regional_settings.h"
#include "common/text.h"

namespace simensayo {

class MessageSeparators {
 public:
  explicit MessageSeparators(const RegionalSettings& regional);
  ~MessageSeparators();
  MessageSeparators(const MessageSeparators&) = delete;
  MessageSeparators& operator=(const MessageSeparators&) = delete;

 private:
  uint32_t previous_;
};

// A whole number with the group separator every three digits.
Text messageWhole(int64_t value);
// A number in the general form (up to 15 significant digits) with the decimal
// separator.
Text messageNumber(double value);
// A text typed by the user as a message quotes it: whole up to 60
// characters; a longer one by its first 40, "…" and its length ("999…
// (100.000 caracteres)"), so that a message stays a line.
Text messageExcerpt(TextView text);

}  // namespace simensayo
