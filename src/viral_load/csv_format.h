#pragma once
// The viral-load data file as CSV (RFC 4180): a header row, then one row per
// replicate, case and visit, "replica,paciente,grupo,tiempo,log_cv", CR LF,
// numbers with a decimal point whatever the regional setting; `log_cv` is the
// text file's value text with a point. Same members as ViralLoadTextFormat.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/output_file.h"
#include "numerics/number_text.h"
#include "viral_load/text_format.h"

namespace simensayo {

class ViralLoadCsvFormat {
 public:
  // Three counters of at most 7 characters with their commas, the time, the
  // value (formatValue's 48 bytes), CR LF.
  static constexpr size_t kLineMax = 3 * 8 + 3 + 48 + 2;
  static constexpr int kHeaderLines = 1;

  explicit ViralLoadCsvFormat(const ViralLoadFormatContext&) {}

  void writeHeader(TextFile& file) const { file.writeLine(std::string_view("replica,paciente,grupo,tiempo,log_cv")); }

  struct Cursor {};

  [[gnu::always_inline]] char* line(char* p, Cursor&, const DataLine& l) const {
    static constexpr char kTimeTexts[kViralLoadVisits][4] = {"0,",  "1,",  "3,",  "6,",  "9,",
                                                             "12,", "15,", "18,", "21,", "24,"};
    p += formatWhole(p, l.replicate);
    *p++ = ',';
    p += formatWhole(p, l.patient);
    *p++ = ',';
    *p++ = static_cast<char>('0' + l.group);
    *p++ = ',';
    std::memcpy(p, kTimeTexts[l.visit - 1], 4);
    p += l.visit <= 5 ? 2 : 3;
    p += formatValue(p, static_cast<float>(l.value), '.');
    appendCrLf(p);
    return p + 2;
  }

  static void parse(std::string_view text, DataLine& out);
  static constexpr LineReading kReading{kHeaderLines, &parse};
};

}  // namespace simensayo
