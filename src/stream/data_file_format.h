#pragma once
// What a data file's format object is (GeneralModelTextFormat shows its
// members), and a model's format objects chosen by the kind of data file
// (common/data_format.h): one per kind, in the order of kDataFormats, made
// from that table (DataFileFormatsOfKinds).

#include <concepts>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/data_format.h"
#include "common/output_file.h"
#include "stream/data_file_reader.h"
#include "stream/data_line.h"

namespace simensayo {

// What the writer takes of a format object: the room of a line, the cursor
// a thread keeps from line to line, and the layout of a line at p (returning
// its end).
template <class F>
concept LineFormat = requires(const F format, char* p, typename F::Cursor& cursor, const DataLine& line) {
  { F::kLineMax } -> std::convertible_to<size_t>;
  { format.line(p, cursor, line) } -> std::same_as<char*>;
};

// A format object made from its model's Context: the writer's line layout
// (LineFormat), its header lines, and the reading of its own lines.
template <class F, class Context>
concept DataFileFormat = LineFormat<F> && std::constructible_from<F, const Context&> &&
    requires(const F format, TextFile& file, std::string_view text, DataLine& line) {
  { F::kHeaderLines } -> std::convertible_to<int>;
  format.writeHeader(file);
  F::parse(text, line);
  { F::kReading } -> std::convertible_to<LineReading>;
};

template <class Context, class... Formats>
requires(DataFileFormat<Formats, Context>&&...) class DataFileFormats {
  static_assert(sizeof...(Formats) == std::size(kDataFormats),
                "one format object per kind of data file (common/data_format.h), in its order");

 public:
  // use(std::type_identity<Format>{}) for the format object's type.
  template <class Use>
  static decltype(auto) withType(DataFormat format, Use&& use) {
    return pick<0, Formats...>(indexOf(format), use);
  }
  // use(the format object) for a run's file.
  template <class Use>
  static decltype(auto) with(DataFormat format, const Context& context, Use&& use) {
    return withType(format, [&](auto type) -> decltype(auto) { return use(typename decltype(type)::type(context)); });
  }
  // How a file of that kind is read back.
  static LineReading reading(DataFormat format) {
    return withType(format, [](auto type) { return decltype(type)::type::kReading; });
  }

 private:
  static size_t indexOf(DataFormat format) {
    for (size_t i = 0; i < std::size(kDataFormats); ++i)
      if (kDataFormats[i].format == format) return i;
    return 0;
  }
  template <size_t I, class First, class... Rest, class Use>
  static decltype(auto) pick(size_t i, Use& use) {
    if constexpr (sizeof...(Rest) == 0) {
      return use(std::type_identity<First>{});
    } else {
      if (i == I) return use(std::type_identity<First>{});
      return pick<I + 1, Rest...>(i, use);
    }
  }
};

// A model's format objects made from the kinds' table: `Text` for the
// system's own text file (a kind without a separator), `Separated<kind>` for
// each kind of separated values, so that such a kind is its table entry.
template <class Context, class Text, template <DataFormat> class Separated, size_t... I>
auto formatsOfKinds(std::index_sequence<I...>)
    -> DataFileFormats<Context,
                       std::conditional_t<kDataFormats[I].separator == 0, Text, Separated<kDataFormats[I].format>>...>;
template <class Context, class Text, template <DataFormat> class Separated>
using DataFileFormatsOfKinds =
    decltype(formatsOfKinds<Context, Text, Separated>(std::make_index_sequence<std::size(kDataFormats)>{}));

}  // namespace simensayo
