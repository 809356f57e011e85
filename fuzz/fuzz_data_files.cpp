// The data files read back through their format objects (the analysis's
// reader, the plot): the first byte picks the format, the rest is the file.
// A file either reads or names its wrong line; a line it read that the
// format can write writes back to a line that reads to the same fields.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "general_model/formats.h"
#include "stream/data_file_reader.h"
#include "viral_load/formats.h"

using namespace simensayo;

namespace {

template <class Format>
void checkOne(const Format& format, const DataLine& l, bool general) {
  // What the format writes: visits 1 to 10, the viral load's two groups at
  // its times, values of the 32-bit range.
  if (l.visit < 1 || l.visit > 10 || l.replicate < 0 || l.patient < 0 || l.patientInReplicate < 0) return;
  if (!general && (l.group > 2 || l.time != kViralLoadTimes[l.visit - 1])) return;
  if (!(std::fabs(l.value) < 1e38)) return;
  char text[Format::kLineMax + 8];
  typename Format::Cursor cursor;
  char* end = format.line(text, cursor, l);
  if (end - text > static_cast<long>(Format::kLineMax)) fuzzing::finding("a line longer than the format's room");
  DataLine back;
  try {
    Format::parse(std::string_view(text, static_cast<size_t>(end - text - 2)), back);
  } catch (const DataFileError&) {
    fuzzing::finding("a line the format wrote does not read back");
  }
  if (back.replicate != l.replicate || back.patient != l.patient || back.group != l.group || back.visit != l.visit ||
      back.dropped != l.dropped)
    fuzzing::finding("a line reads back to other fields");
}

template <class Format>
void readAll(const Format& format, std::istream& in, bool general) {
  try {
    forEachDataLine(in, Format::kReading, [&](const DataLine& l, long) {
      checkOne(format, l, general);
      return true;
    });
  } catch (const DataFileError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  GeneralModelFormatContext general;
  general.decimal = data[0] & 8 ? '.' : ',';
  for (int v = 0; v < 10; ++v) general.timeTexts[v] = std::to_string(v);
  const ViralLoadFormatContext viral{general.decimal};
  // Each model's reader (bit 0) of each kind of data file (the bits but 0
  // and 3, the decimal separator's).
  const unsigned kindBits = (data[0] >> 1 & 3u) | (data[0] >> 2 & 0x3Cu);
  const DataFormat kind = kDataFormats[kindBits % std::size(kDataFormats)].format;
  if (data[0] & 1) {
    ViralLoadFormats::with(kind, viral, [&](const auto& format) { readAll(format, in, false); });
  } else {
    GeneralModelFormats::with(kind, general, [&](const auto& format) { readAll(format, in, true); });
  }
  return 0;
}
