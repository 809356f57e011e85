#pragma once
// Texts of the system are sequences of 16-bit characters; these helpers move
// them across the boundaries where bytes are needed (files, the terminal).

#include <string>
#include <string_view>

namespace simensayo {

using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 -> UTF-16. A byte that is not part of a valid sequence is kept as
// the lone surrogate U+DC80..U+DCFF (0x80..0xFF), so that bytes from outside
// (a file name typed on a command line) survive the trip and come back
// unchanged from systemBytes(). Nothing throws.
Text fromUtf8(std::string_view bytes);
// UTF-16 -> UTF-8 for display: a lone surrogate (a kept byte included)
// becomes U+FFFD.
std::string toUtf8(TextView text);
// The bytes the operating system gets for a text (a path): UTF-8, with every
// byte kept by fromUtf8 given back as that byte; any other lone surrogate is
// written as '?'.
std::string systemBytes(TextView text);

// The single-byte code page of the output files, Windows-1252; a character
// outside it (and the five positions it leaves undefined) is written as '?'.
std::string toAnsi(TextView text);
char toAnsiChar(char16_t c);

}  // namespace simensayo
