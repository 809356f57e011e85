#pragma once
// The viral-load data file as plain text: one header line, then one line per
// replicate, case and visit, "r i k time value" with single blanks and CR
// LF. A run writes through one such format object; another file kind for
// the same run is another object with the same members (writeHeader,
// kLineMax, Cursor, line).

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/output_file.h"
#include "numerics/number_text.h"

namespace simensayo {

// The value of a data line as pattern text "#.000" (what formatPattern gives
// for three decimals and no whole digit required), written without a detour
// through general formatting. Returns the bytes written (at most 48); it
// stores whole words, but nothing past out + 48.
size_t formatValue(char* out, float value, char decimal);

// What a line of the viral load says, whatever the file kind.
struct ViralLoadLine {
  int r, i, k;  // replicate, case, group (1 or 2)
  int visit;    // 0 to 9: the visit's index among the fixed times
  float value;
};

class ViralLoadTextFormat {
 public:
  static constexpr int kVisits = 10;
  // "r i k " of the longest counters, the longest visit time and blank, the
  // value with three decimals (a 32-bit float has at most 39 whole digits),
  // CR LF; the writes of whole words past a line's end stay inside it.
  static constexpr size_t kLineMax = 3 * 7 + 3 + 48 + 2;

  explicit ViralLoadTextFormat(char decimal) : decimal_(decimal) {}

  static void writeHeader(TextFile& file) {
    file.writeLine(std::string_view(
        "REPLICA, INDIVIDUO, TRATAMIENTO(0,1), VISITA(0,1,3,6,9,12,15,18,21,24), LOG_CV "));
  }

  // What one thread keeps from line to line: "r i k " of the last case.
  class Cursor {
   public:
    static constexpr size_t kCopy = 24;  // "r i k " is at most 3 * 7 bytes

    std::string_view of(int r, int i, int k) {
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

  // The line's text at p; returns its end. REQUIRES kLineMax bytes of room.
  char* line(char* p, Cursor& cursor, const ViralLoadLine& l) const {
    // Each visit time and its blank.
    static constexpr char kVisitTimeTexts[kVisits][4] = {"0 ",  "1 ",  "3 ",  "6 ",  "9 ",
                                                         "12 ", "15 ", "18 ", "21 ", "24 "};
    const std::string_view counters = cursor.of(l.r, l.i, l.k);
    std::memcpy(p, counters.data(), Cursor::kCopy);  // a whole copy; the line has room
    p += counters.size();
    std::memcpy(p, kVisitTimeTexts[l.visit], 4);
    p += l.visit < 5 ? 2 : 3;  // times 0 to 9 have one digit
    p += formatValue(p, l.value, decimal_);
    appendCrLf(p);
    return p + 2;
  }

 private:
  char decimal_;
};

}  // namespace simensayo
