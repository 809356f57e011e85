#pragma once
// The general model's data file in each of its kinds (common/data_format.h):
// the text file, and the separated values of every kind with a separator.
// Another kind of file is its format object (with the members of
// GeneralModelTextFormat) and its place in DataFileFormatsOfKinds.

#include "general_model/csv_format.h"
#include "general_model/format_context.h"
#include "general_model/text_format.h"
#include "stream/data_file_format.h"

namespace simensayo {

using GeneralModelFormats =
    DataFileFormatsOfKinds<GeneralModelFormatContext, GeneralModelTextFormat, GeneralModelSeparatedFormat>;

inline LineReading generalModelReading(DataFormat format) { return GeneralModelFormats::reading(format); }

}  // namespace simensayo
