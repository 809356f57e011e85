/*
 * Cuts text into fields and turns single fields into numbers, reporting misfits as DataFileError.
 * The splitters copy nothing: each field is a view into the caller's text, which must outlive it.
 * The number readers accept a field only when the parse consumes it whole.
 */
#include "stream/line_fields.h"

#include <charconv>
#include <cmath>
#include <string>

#include "stream/data_file_reader.h"

namespace simensayo {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string_view nextBlankField(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && isBlank(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !isBlank(rest[j])) ++j;
  // With only blanks left, i equals rest.size(), which substr still allows: the field and rest
  // both come out empty.
  const std::string_view field = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return field;
}

size_t separatedFields(std::string_view text, char separator, std::string_view* fields, size_t most) {
  size_t count = 0;
  for (;;) {
    const size_t at = text.find(separator);
    // Tested before the store, so `fields` never gets more than `most` entries: with most 2,
    // "a,b,c" stores a and b and returns 3.
    if (count == most) return most + 1;
    fields[count++] = text.substr(0, at);
    // The last piece counts even when empty: "a," gives two fields and an empty text gives one.
    if (at == std::string_view::npos) return count;
    text.remove_prefix(at + 1);
  }
}

void separatedRow(std::string_view text, char separator, const char* separatorName, std::string_view* fields,
                  size_t count) {
  const size_t found = separatedFields(text, separator, fields, count);
  if (found > count) throw DataFileError("sobran campos después del valor");
  if (found < count)
    throw DataFileError("se esperaban " + std::to_string(count) + " campos separados por " + separatorName + " y hay " +
                        std::to_string(found));
}

int32_t wholeField(std::string_view field, const char* name) {
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the ptr
  // test refuses it; a number beyond int32_t sets ec.
  if (field.empty() || ec != std::errc() || ptr != field.data() + field.size())
    throw DataFileError(std::string("se esperaba un número entero como ") + name + ", no '" + std::string(field) + "'");
  return value;
}

double valueField(std::string_view field) {
  // The program's value texts fit the buffer on the stack.
  char shortText[64];
  std::string longText;
  char* text = shortText;
  if (field.size() > sizeof shortText) {
    longText.resize(field.size());
    text = longText.data();
  }
  // from_chars reads only a point, whatever the locale. "1.234,5" becomes "1.234.5", stops at the
  // second point and is refused below.
  for (size_t i = 0; i < field.size(); ++i) text[i] = field[i] == ',' ? '.' : field[i];
  const char* begin = text;
  const char* end = text + field.size();
  // from_chars does not accept a leading plus sign.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // isfinite is needed because from_chars also reads "inf" and "nan".
  if (field.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
    throw DataFileError("el valor '" + std::string(field) + "' no es un número ni '.'");
  return value;
}

}  // namespace simensayo
