/*
 * Writes the numbers and quoted texts of messages with separators held in one process-wide atomic.
 * A MessageSeparators object installs its pair and puts the previous one back when destroyed, so
 * nested objects must end in reverse order.
 */
#include "numerics/message_numbers.h"

#include <atomic>

#include "numerics/number_text.h"

namespace simensayo {
namespace {

// Decimal in the low 16 bits, group in the high 16: one atomic word, so a reader never sees half
// of a change.
constexpr uint32_t pack(const RegionalSettings& r) {
  return static_cast<uint32_t>(r.decimal) | static_cast<uint32_t>(r.group) << 16;
}

std::atomic<uint32_t> current{pack(RegionalSettings{})};

RegionalSettings settings() {
  const uint32_t v = current.load(std::memory_order_relaxed);
  return {static_cast<char16_t>(v & 0xFFFF), static_cast<char16_t>(v >> 16)};
}

}  // namespace

MessageSeparators::MessageSeparators(const RegionalSettings& regional)
    : previous_(current.exchange(pack(regional), std::memory_order_relaxed)) {}

MessageSeparators::~MessageSeparators() { current.store(previous_, std::memory_order_relaxed); }

Text messageWhole(int64_t value) {
  const Text digits = regionalText(value);
  const size_t first = digits.empty() || digits[0] != u'-' ? 0 : 1;
  Text out = digits.substr(0, first);
  const char16_t group = settings().group;
  for (size_t i = first; i < digits.size(); ++i) {
    // For -32768, three digits remain at the 7, giving "-32.768"; i > first keeps -768 from
    // becoming "-.768".
    if (i > first && (digits.size() - i) % 3 == 0) out.push_back(group);
    out.push_back(digits[i]);
  }
  return out;
}

Text messageNumber(double value) { return regionalText(value, settings()); }

Text messageExcerpt(TextView text) {
  constexpr size_t kWhole = 60, kShown = 40;
  if (text.size() <= kWhole) return Text(text);
  size_t cut = kShown;
  // Not between the halves of a surrogate pair.
  if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
  return Text(text.substr(0, cut)) + u"… (" + messageWhole(static_cast<int64_t>(text.size())) + u" caracteres)";
}

}  // namespace simensayo
