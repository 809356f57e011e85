#pragma once
// The fields of a data line as the format objects read them back: their
// messages say what is wrong (DataFileError, stream/data_file_reader.h) and
// the reader adds which line.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace simensayo {

// The next field separated by blanks (or tabs), or an empty view at the end.
std::string_view nextBlankField(std::string_view& rest);

// Splits at each `separator` into at most `most` fields; returns how many
// there are (most + 1 when there are more).
size_t separatedFields(std::string_view text, char separator, std::string_view* fields, size_t most);

// A row of separated values into exactly `count` fields, or the error that
// says what is wrong (`separatorName`: "comas").
void separatedRow(std::string_view text, char separator, const char* separatorName, std::string_view* fields,
                  size_t count);

// A whole number; `name` says which field for the message.
int32_t wholeField(std::string_view field, const char* name);

// A finite number with a decimal comma or point (what the text files write
// under either regional setting) and an optional exponent.
double valueField(std::string_view field);

}  // namespace simensayo
