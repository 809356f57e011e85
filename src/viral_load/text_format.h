#pragma once
// The viral-load data file as plain text: one header line, then one line per
// replicate, case and visit, "r i k time value" with single blanks and CR
// LF. A format object owns its file kind: the header line, the layout of a
// line, and the reading of its own lines.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/output_file.h"
#include "numerics/number_text.h"
#include "stream/data_file_reader.h"
#include "stream/data_line.h"
#include "viral_load/format_context.h"

namespace simensayo {

// The value of a data line as pattern text "#.000" (what formatPattern gives
// for three decimals and no whole digit required), written without a detour
// through general formatting. Returns the bytes written (at most 48); it
// stores whole words, but nothing past out + 48.
size_t formatValue(char* out, float value, char decimal);

// The fixed visit times, visit 1 to visit 10.
inline constexpr int kViralLoadVisits = 10;
inline constexpr int16_t kViralLoadTimes[kViralLoadVisits] = {0, 1, 3, 6, 9, 12, 15, 18, 21, 24};

class ViralLoadTextFormat {
 public:
  // "r i k " of the longest counters, the longest visit time and blank, the
  // value with three decimals (a 32-bit float has at most 39 whole digits),
  // CR LF; the writes of whole words past a line's end stay inside it.
  static constexpr size_t kLineMax = 3 * 7 + 3 + 48 + 2;
  static constexpr int kHeaderLines = 1;

  explicit ViralLoadTextFormat(const ViralLoadFormatContext& c) : decimal_(c.decimal) {}

  void writeHeader(TextFile& file) const {
    file.writeLine(std::string_view("REPLICA, INDIVIDUO, TRATAMIENTO(0,1), VISITA(0,1,3,6,9,12,15,18,21,24), LOG_CV "));
  }

  // What one thread keeps from line to line: "r i k " of the last case.
  class Cursor {
   public:
    static constexpr size_t kCopy = 24;  // "r i k " is at most 3 * 7 bytes

    [[gnu::always_inline]] std::string_view of(int r, int i, int k) {
      if (r != r_ || i != i_ || k != k_) {
        r_ = r, i_ = i, k_ = k;
        char* q = text_;
        q += formatWhole(q, r);
        *q++ = ' ';
        q += formatWhole(q, i);
        *q++ = ' ';
        *q++ = static_cast<char>('0' + k);
        *q++ = ' ';
        size_ = static_cast<size_t>(q - text_);
      }
      return {text_, size_};
    }

   private:
    int r_ = -1, i_ = -1, k_ = -1;
    char text_[kCopy] = {};
    size_t size_ = 0;
  };

  // The line's text at p; returns its end. REQUIRES kLineMax bytes of room,
  // a group of 1 or 2 and a visit of 1 to 10.
  [[gnu::always_inline]] char* line(char* p, Cursor& cursor, const DataLine& l) const {
    // Each visit time and its blank.
    static constexpr char kVisitTimeTexts[kViralLoadVisits][4] = {"0 ",  "1 ",  "3 ",  "6 ",  "9 ",
                                                                  "12 ", "15 ", "18 ", "21 ", "24 "};
    const std::string_view counters = cursor.of(l.replicate, l.patient, l.group);
    std::memcpy(p, counters.data(), Cursor::kCopy);  // a whole copy; the line has room
    p += counters.size();
    std::memcpy(p, kVisitTimeTexts[l.visit - 1], 4);
    p += l.visit <= 5 ? 2 : 3;  // times 0 to 9 have one digit
    p += formatValue(p, static_cast<float>(l.value), decimal_);
    appendCrLf(p);
    return p + 2;
  }

  // Replicate, case, group, the visit's time and the value (a decimal
  // comma or point), separated by blanks; a time of the fixed table gives
  // the visit's number too.
  static void parse(std::string_view text, DataLine& out);
  static constexpr LineReading kReading{kHeaderLines, &parse};

 private:
  char decimal_;
};

// The visit of a time of the fixed table, from 1; 0 for any other time.
int viralLoadVisitOf(double time);

}  // namespace simensayo
