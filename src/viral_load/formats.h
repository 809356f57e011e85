#pragma once
// The viral load's data file in each of its kinds (common/data_format.h): a
// new kind is its format object (with the members of ViralLoadTextFormat)
// and one line here.

#include <type_traits>

#include "common/data_format.h"
#include "viral_load/csv_format.h"
#include "viral_load/text_format.h"

namespace simensayo {

// use(std::type_identity<Format>{}) for the format object's type.
template <class F>
decltype(auto) withViralLoadFormatType(DataFormat format, F&& use) {
  switch (format) {
    case DataFormat::Text:
      return use(std::type_identity<ViralLoadTextFormat>{});
    case DataFormat::Csv:
      return use(std::type_identity<ViralLoadCsvFormat>{});
  }
  return use(std::type_identity<ViralLoadTextFormat>{});
}

// use(the format object) for a run's file.
template <class F>
decltype(auto) withViralLoadFormat(DataFormat format, const ViralLoadFormatContext& context, F&& use) {
  return withViralLoadFormatType(
      format, [&](auto type) -> decltype(auto) { return use(typename decltype(type)::type(context)); });
}

// How a file of that kind is read back.
inline LineReading viralLoadReading(DataFormat format) {
  return withViralLoadFormatType(format, [](auto type) { return decltype(type)::type::kReading; });
}

}  // namespace simensayo
