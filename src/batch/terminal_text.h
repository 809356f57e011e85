#pragma once
// Lines for the terminal: a text from a file or a field (a design's NUL, an
// escape sequence) is shown, not obeyed nor cut short.

#include <string>
#include <string_view>

namespace simensayo {

// bytes with every control character but the line break and the tab as
// \xNN.
inline std::string terminalText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7F) {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace simensayo
