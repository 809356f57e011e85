#pragma once
// The general model's data file in each of its kinds (common/data_format.h):
// a new kind is its format object (with the members of
// GeneralModelTextFormat) and one line here.

#include <type_traits>

#include "common/data_format.h"
#include "general_model/csv_format.h"
#include "general_model/text_format.h"

namespace simensayo {

// use(std::type_identity<Format>{}) for the format object's type.
template <class F>
decltype(auto) withGeneralModelFormatType(DataFormat format, F&& use) {
  switch (format) {
    case DataFormat::Text:
      return use(std::type_identity<GeneralModelTextFormat>{});
    case DataFormat::Csv:
      return use(std::type_identity<GeneralModelCsvFormat>{});
  }
  return use(std::type_identity<GeneralModelTextFormat>{});
}

// use(the format object) for a run's file.
template <class F>
decltype(auto) withGeneralModelFormat(DataFormat format, const GeneralModelFormatContext& context, F&& use) {
  return withGeneralModelFormatType(
      format, [&](auto type) -> decltype(auto) { return use(typename decltype(type)::type(context)); });
}

// How a file of that kind is read back.
inline LineReading generalModelReading(DataFormat format) {
  return withGeneralModelFormatType(format, [](auto type) { return decltype(type)::type::kReading; });
}

}  // namespace simensayo
