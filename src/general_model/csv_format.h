#pragma once
// The general-model data file as separated values (CSV, RFC 4180, and every
// other kind of common/data_format.h with a separator): a header row, then
// one row per replicate, group, patient and visit,
// "replica,paciente,individuo,grupo,visita,tiempo,valor" (the kind's
// separator between the fields), CR LF, numbers with a decimal point
// whatever the regional setting and an empty field for a dropout.
// `paciente` numbers the patients of a replicate through all its groups;
// `individuo` is the number within the group, as in the text file; `valor`
// is the text file's value text with a point. Same members as
// GeneralModelTextFormat.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "common/data_format.h"
#include "common/design_limits.h"
#include "common/output_file.h"
#include "general_model/format_context.h"
#include "numerics/number_text.h"
#include "stream/data_file_reader.h"
#include "stream/data_line.h"

namespace simensayo {

// A number as a CSV field: general number form with a decimal point.
inline std::string csvNumber(double value) {
  char buf[kNumberTextMax + 8];
  return std::string(buf, formatDouble(buf, value, '.'));
}

// The fields of a row of separated values, read (the time as the row says
// it; empty: none); `separatorName` for the message.
void parseGeneralModelRow(std::string_view text, char separator, const char* separatorName, DataLine& out);

template <DataFormat Kind>
class GeneralModelSeparatedFormat {
  static constexpr char kSeparator = dataFormatName(Kind).separator;
  static_assert(kSeparator != 0, "a kind of separated values");

 public:
  static constexpr int kVisits = kVisitRows;
  static constexpr size_t kTimeMax = kNumberTextMax;
  // Five counters of at most 7 characters with their separators, the time, the
  // value, CR LF; whole-word writes past a line's end stay inside it.
  static constexpr size_t kLineMax = 5 * 8 + kTimeMax + 1 + kNumberTextMax + 2;
  static constexpr int kHeaderLines = 1;

  explicit GeneralModelSeparatedFormat(const GeneralModelFormatContext& c) {
    for (int v = 0; v < kVisits; ++v) {
      const std::string& t = c.timeTexts[v].size() <= kTimeMax ? c.timeTexts[v] : std::string();
      std::memcpy(times_[v], t.data(), t.size());
      timeSizes_[v] = t.size();
    }
  }

  void writeHeader(TextFile& file) const {
    std::string header;
    for (const char* column : {"replica", "paciente", "individuo", "grupo", "visita", "tiempo", "valor"})
      header += (header.empty() ? "" : std::string(1, kSeparator)) + column;
    file.writeLine(std::string_view(header));
  }

  // Nothing is kept from line to line.
  struct Cursor {};

  // The row's text at p; returns its end. REQUIRES kLineMax bytes of room
  // and a visit of 1 to 10.
  [[gnu::always_inline]] char* line(char* p, Cursor&, const DataLine& l) const {
    p += formatWhole(p, l.replicate);
    *p++ = kSeparator;
    p += formatWhole(p, l.patientInReplicate);
    *p++ = kSeparator;
    p += formatWhole(p, l.patient);
    *p++ = kSeparator;
    p += formatWhole(p, l.group);
    *p++ = kSeparator;
    p += formatWhole(p, l.visit);
    *p++ = kSeparator;
    std::memcpy(p, times_[l.visit - 1], timeSizes_[l.visit - 1]);
    p += timeSizes_[l.visit - 1];
    *p++ = kSeparator;
    if (!l.dropped) p += formatSingle(p, static_cast<float>(l.value), '.');
    appendCrLf(p);
    return p + 2;
  }

  // The seven fields; the time as the row says it (empty: none).
  static void parse(std::string_view text, DataLine& out) {
    parseGeneralModelRow(text, kSeparator, dataFormatName(Kind).separatorName, out);
  }
  static constexpr LineReading kReading{kHeaderLines, &parse};

 private:
  char times_[kVisits][kTimeMax] = {};
  size_t timeSizes_[kVisits] = {};
};

using GeneralModelCsvFormat = GeneralModelSeparatedFormat<DataFormat::Csv>;

}  // namespace simensayo
