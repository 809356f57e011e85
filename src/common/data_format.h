#pragma once
// The kinds of data file a run can write, and the names they go by: the
// batch command's --formato word and the window's option button. A new kind
// of separated values is one entry here (each model's list of format
// objects, general_model/formats.h and viral_load/formats.h, is made from
// it); another kind is an entry and a format object per model.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/window_state.h"

namespace simensayo {

enum class DataFormat {
  Text,  // the system's own file: blanks between fields, the regional decimal separator
  Csv,   // comma-separated, a decimal point
};

struct DataFormatName {
  DataFormat format;
  const char* word;         // --formato WORD
  const char16_t* option;   // the window's option button, "optFormato(1)"
  const char16_t* caption;  // the button's caption
  const char* kind;         // what the manual and a file dialog's filter call such a file
  const char* extension;    // the name's ending, which the windows' names follow
  // The fields' separator of a file of separated values (a header row of the
  // columns' names, numbers with a decimal point, an empty field for a
  // dropout; each model's SeparatedFormat), and what a message calls it;
  // 0 for the system's own text file (its TextFormat).
  char separator = 0;
  const char* separatorName = nullptr;  // "comas"
};

// The first is the default.
inline constexpr DataFormatName kDataFormats[] = {
    {DataFormat::Text, "texto", u"optFormato(1)", u"Texto (SAS)", "Texto", ".txt"},
    {DataFormat::Csv, "csv", u"optFormato(2)", u"CSV", "CSV", ".csv", ',', "comas"},
};

// The option buttons of the choice in a window's table, in the list's
// order, the first selected.
constexpr std::array<ControlSpec, std::size(kDataFormats)> dataFormatOptions() {
  std::array<ControlSpec, std::size(kDataFormats)> options{};
  for (size_t i = 0; i < options.size(); ++i)
    options[i] = {kDataFormats[i].option, ControlKind::Option, nullptr, i == 0 ? 1 : 0};
  return options;
}

inline std::optional<DataFormat> dataFormatOfWord(std::string_view word) {
  for (const DataFormatName& f : kDataFormats)
    if (word == f.word) return f.format;
  return std::nullopt;
}

constexpr const DataFormatName& dataFormatName(DataFormat format) {
  for (const DataFormatName& f : kDataFormats)
    if (f.format == format) return f;
  return kDataFormats[0];
}

// The kind a window's option buttons select; the default where the window
// has none of them selected.
inline DataFormat selectedDataFormat(const WindowState& window) {
  for (const DataFormatName& f : kDataFormats)
    if (window.has(f.option) && window.state(f.option) == 1) return f.format;
  return kDataFormats[0].format;
}

// The words as a list for a message: "'texto' o 'csv'" ("'a', 'b' o 'c'");
// from: the first word listed.
inline std::string dataFormatWords(const char* quote = "'", const char* last = " o ", size_t from = 0) {
  std::string out;
  const size_t n = std::size(kDataFormats);
  for (size_t i = from; i < n; ++i) {
    if (i > from) out += i + 1 == n ? last : ", ";
    out += quote;
    out += kDataFormats[i].word;
    out += quote;
  }
  return out;
}

}  // namespace simensayo
