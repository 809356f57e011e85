#pragma once
// The general-model data file as plain text: two header lines, then one line
// per replicate, group, patient and visit, "m t g v value" with single blanks
// (or "." for a dropout) and CR LF. A format object owns its file kind: the
// header lines, the layout of a line, and the reading of its own lines.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/output_file.h"
#include "common/text.h"
#include "general_model/format_context.h"
#include "numerics/number_text.h"
#include "stream/data_file_reader.h"
#include "stream/data_line.h"

namespace simensayo {

class GeneralModelTextFormat {
 public:
  // Three counters of at most 5 digits (16-bit loop bounds), the visit (at
  // most 2 digits) and their blanks, the value, CR LF; the writes of whole
  // words past a line's end stay inside this room.
  static constexpr size_t kLineMax = 4 * 7 + kNumberTextMax + 2;
  static constexpr int kHeaderLines = 2;

  explicit GeneralModelTextFormat(const GeneralModelFormatContext& c)
      : decimal_(c.decimal), dropoutText_(c.dropoutText) {}

  // The first line states the dropout percentage as typed.
  void writeHeader(TextFile& file) const {
    file.writeLine(Text(u"SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: ") + dropoutText_);
    file.writeLine(std::string_view("REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE "));
  }

  // What one thread keeps from line to line: the text of the last counters,
  // made once for all of a patient's visits.
  class Cursor {
   public:
    static constexpr size_t kCopy = 24;  // 3 counters of at most 7 characters and their blanks

    // The prefix of these counters; at least kCopy bytes can be copied from it.
    [[gnu::always_inline]] std::string_view of(int m, int t, int g) {
      if (m != m_ || t != t_ || g != g_) {
        m_ = m, t_ = t, g_ = g;
        char* p = writeCounter(text_, m);
        *p++ = ' ';
        p = writeCounter(p, t);
        *p++ = ' ';
        p = writeCounter(p, g);
        *p++ = ' ';
        size_ = static_cast<size_t>(p - text_);
      }
      return {text_, size_};
    }

   private:
    // Plain decimal digits of a positive loop counter.
    static char* writeCounter(char* p, int value) {
      char tmp[12];
      int n = 0;
      do {
        tmp[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value > 0);
      while (n > 0) *p++ = tmp[--n];
      return p;
    }

    int m_ = -1, t_ = -1, g_ = -1;
    char text_[kCopy + 12] = {};
    size_t size_ = 0;
  };

  // The line's text at p; returns its end. At most kLineMax bytes, and
  // REQUIRES kLineMax bytes of room at p, and a visit of 1 to 10.
  [[gnu::always_inline]] char* line(char* p, Cursor& cursor, const DataLine& l) const {
    const std::string_view counters = cursor.of(l.replicate, l.patient, l.group);
    std::memcpy(p, counters.data(), Cursor::kCopy);
    p += counters.size();
    // The visit, 1 to 10, and its blank.
    static constexpr char kVisitText[11][4] = {"", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ", "10 "};
    std::memcpy(p, kVisitText[l.visit], 4);
    p += l.visit < 10 ? 2 : 3;
    if (l.dropped) *p++ = '.';
    else p += formatSingle(p, static_cast<float>(l.value), decimal_);
    appendCrLf(p);
    return p + 2;
  }

  // Replicate, patient, group, visit and the value (a decimal comma or
  // point) or "." for a dropout, separated by blanks; the line carries no
  // time.
  static void parse(std::string_view text, DataLine& out);
  static constexpr LineReading kReading{kHeaderLines, &parse};

 private:
  char decimal_;
  Text dropoutText_;
};

}  // namespace simensayo
