#pragma once
// The viral load's data file in each of its kinds (common/data_format.h):
// a new kind is its format object and its place in this list.

#include "stream/data_file_format.h"
#include "viral_load/csv_format.h"
#include "viral_load/format_context.h"
#include "viral_load/text_format.h"

namespace simensayo {

using ViralLoadFormats = DataFileFormats<ViralLoadFormatContext, ViralLoadTextFormat, ViralLoadCsvFormat>;

inline LineReading viralLoadReading(DataFormat format) { return ViralLoadFormats::reading(format); }

}  // namespace simensayo
