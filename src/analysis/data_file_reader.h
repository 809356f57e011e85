#pragma once
// Reads a general-model data file back into replicates, one at a time, so
// that any file the program wrote can be fitted. The file holds the visit
// number, not its time: the caller gives the times as the run knew them.

#include <functional>
#include <istream>
#include <span>
#include <stdexcept>
#include <string_view>

#include "analysis/replicate_data.h"

namespace simensayo {

// A line that is not "REPLICA INDIVIDUO TRATAMIENTO VISITA VALOR"; what()
// names the line and what is wrong with it (UTF-8).
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Calls onReplicate(replicate number, its patients) for every replicate, in
// the file's order, once its last line has been read. Two header lines are
// skipped; fields are separated by blanks; a value takes a decimal comma or
// point, "." is a dropout (the visit is left out). Visit v has time
// visitTimes[v - 1]. Patients keep the order of their first line; lines of a
// replicate must be consecutive. Throws DataFileError.
void readGeneralModelData(std::istream& in, std::span<const double> visitTimes,
                          const std::function<void(int, ReplicateData&&)>& onReplicate);

// The data lines of one replicate, read as the file reader reads them (the
// same patients in the same order, the same values): `lines` holds whole
// lines (CR LF or LF) of that replicate only, no header; firstLine is the
// number of its first line in the file, for messages. Throws DataFileError,
// also when a line belongs to another replicate.
ReplicateData readReplicateLines(std::string_view lines, long firstLine,
                                 std::span<const double> visitTimes);

// The same for the data lines of the CSV form of the file
// (replica,paciente,individuo,grupo,visita,tiempo,valor; an empty valor is a
// dropout): the same patients in the same order and the same values as the
// text form's lines of the same run. Visit v has time visitTimes[v - 1], as
// in the text form, whatever the tiempo field says.
ReplicateData readReplicateCsvLines(std::string_view lines, long firstLine,
                                    std::span<const double> visitTimes);

}  // namespace simensayo
