#include "power/replicate_cutter.h"

#include <cstring>

namespace simensayo {
namespace {

// The number at the start of a line; -1 when it does not start with a digit
// (the line then opens a replicate of its own, which its reader rejects).
// A CSV line's replicate ends at its comma as a text line's at its blank.
long leadingReplicate(const char* text, size_t size) {
  long value = 0;
  size_t i = 0;
  for (; i < size && i < 12 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return i == 0 ? -1 : value;
}

}  // namespace

void ReplicateCutter::line(const char* text, size_t size) {
  ++lineNumber_;
  if (lineNumber_ <= headerLines_) return;
  const long number = leadingReplicate(text, size);
  if (!open_ || number != current_.number) {
    if (open_) onReplicate_(std::move(current_));
    current_ = ReplicateLines{number, lineNumber_, {}};
    open_ = true;
  }
  current_.lines.append(text, size);
}

void ReplicateCutter::feed(const char* data, size_t size) {
  const char* end = data + size;
  if (!partial_.empty()) {
    const char* nl = static_cast<const char*>(std::memchr(data, '\n', size));
    if (!nl) {
      partial_.append(data, size);
      return;
    }
    partial_.append(data, static_cast<size_t>(nl + 1 - data));
    line(partial_.data(), partial_.size());
    partial_.clear();
    data = nl + 1;
  }
  while (data < end) {
    const char* nl = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
    if (!nl) {
      partial_.assign(data, end);
      return;
    }
    line(data, static_cast<size_t>(nl + 1 - data));
    data = nl + 1;
  }
}

void ReplicateCutter::finish() {
  if (!partial_.empty()) {
    line(partial_.data(), partial_.size());
    partial_.clear();
  }
  if (open_) onReplicate_(std::move(current_));
  open_ = false;
}

}  // namespace simensayo
