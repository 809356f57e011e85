#pragma once
// The viral load's data file in each of its kinds (common/data_format.h):
// the text file, and the separated values of every kind with a separator.
// Another kind of file is its format object and its place in
// DataFileFormatsOfKinds.

#include "stream/data_file_format.h"
#include "viral_load/csv_format.h"
#include "viral_load/format_context.h"
#include "viral_load/text_format.h"

namespace simensayo {

using ViralLoadFormats = DataFileFormatsOfKinds<ViralLoadFormatContext, ViralLoadTextFormat, ViralLoadSeparatedFormat>;

inline LineReading viralLoadReading(DataFormat format) { return ViralLoadFormats::reading(format); }

}  // namespace simensayo
