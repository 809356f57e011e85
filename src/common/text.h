#pragma once
// Texts of the system are sequences of 16-bit characters; these helpers move
// them across the boundaries where bytes are needed (files, the terminal).

#include <string>
#include <string_view>

namespace simensayo {

using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD; nothing throws.
Text fromUtf8(std::string_view bytes);
std::string toUtf8(TextView text);

// The single-byte code page of the output files (Latin-1 range); a character
// outside it is written as '?'.
std::string toAnsi(TextView text);
char toAnsiChar(char16_t c);

}  // namespace simensayo
