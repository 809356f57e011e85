#pragma once
// The viral-load data file as separated values (CSV, RFC 4180, and every
// other kind of common/data_format.h with a separator): a header row, then
// one row per replicate, case and visit, "replica,paciente,grupo,tiempo,log_cv"
// (the kind's separator between the fields), CR LF, numbers with a decimal
// point whatever the regional setting; `log_cv` is the text file's value
// text with a point. Same members as ViralLoadTextFormat.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "common/data_format.h"
#include "common/output_file.h"
#include "numerics/number_text.h"
#include "viral_load/text_format.h"

namespace simensayo {

// The fields of a row of separated values, read; `separatorName` for the
// message.
void parseViralLoadRow(std::string_view text, char separator, const char* separatorName, DataLine& out);

template <DataFormat Kind>
class ViralLoadSeparatedFormat {
  static constexpr char kSeparator = dataFormatName(Kind).separator;
  static_assert(kSeparator != 0, "a kind of separated values");

 public:
  // Three counters of at most 7 characters with their separators, the time, the
  // value (formatValue's 48 bytes), CR LF.
  static constexpr size_t kLineMax = 3 * 8 + 3 + 48 + 2;
  static constexpr int kHeaderLines = 1;

  explicit ViralLoadSeparatedFormat(const ViralLoadFormatContext&) {}

  void writeHeader(TextFile& file) const {
    std::string header;
    for (const char* column : {"replica", "paciente", "grupo", "tiempo", "log_cv"})
      header += (header.empty() ? "" : std::string(1, kSeparator)) + column;
    file.writeLine(std::string_view(header));
  }

  struct Cursor {};

  [[gnu::always_inline]] char* line(char* p, Cursor&, const DataLine& l) const {
    // Each visit's time with the separator after it.
    static constexpr auto kTimeTexts = [] {
      constexpr const char* kTimes[kViralLoadVisits] = {"0", "1", "3", "6", "9", "12", "15", "18", "21", "24"};
      std::array<std::array<char, 4>, kViralLoadVisits> texts{};
      for (size_t v = 0; v < texts.size(); ++v) {
        size_t n = 0;
        for (const char* c = kTimes[v]; *c; ++c) texts[v][n++] = *c;
        texts[v][n] = kSeparator;
      }
      return texts;
    }();
    p += formatWhole(p, l.replicate);
    *p++ = kSeparator;
    p += formatWhole(p, l.patient);
    *p++ = kSeparator;
    *p++ = static_cast<char>('0' + l.group);
    *p++ = kSeparator;
    std::memcpy(p, kTimeTexts[l.visit - 1].data(), 4);
    p += l.visit <= 5 ? 2 : 3;
    p += formatValue(p, static_cast<float>(l.value), '.');
    appendCrLf(p);
    return p + 2;
  }

  static void parse(std::string_view text, DataLine& out) {
    parseViralLoadRow(text, kSeparator, dataFormatName(Kind).separatorName, out);
  }
  static constexpr LineReading kReading{kHeaderLines, &parse};
};

using ViralLoadCsvFormat = ViralLoadSeparatedFormat<DataFormat::Csv>;

}  // namespace simensayo
