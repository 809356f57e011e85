#pragma once
// A general-model text file the program wrote, read back as replicates for
// the analysis: the tests' and the benchmarks' fixtures.

#include <functional>
#include <istream>
#include <span>

#include "analysis/replicate_collector.h"
#include "general_model/text_format.h"
#include "stream/data_file_reader.h"

namespace simensayo {

// Calls onReplicate(replicate number, its patients) for every replicate of a
// general-model text file, in the file's order, once its last line has been
// read. Visit v has time visitTimes[v - 1]; lines of a replicate must be
// consecutive. Throws DataFileError naming the line.
inline void readGeneralModelData(std::istream& in, std::span<const double> visitTimes,
                                 const std::function<void(int, ReplicateData&&)>& onReplicate) {
  ReplicateCollector collector(visitTimes, onReplicate);
  readDataFile(in, GeneralModelTextFormat::kReading, collector);
}

}  // namespace simensayo
