#pragma once
// The general-model data file as plain text: its two header lines and one
// line per replicate, group, patient and visit, "m t g v value" with single
// blanks (or "." for a dropout) and CR LF. A run writes through one such
// format object; another file kind for the same run is another object with
// the same members (writeHeader, kLineMax, Cursor, line).

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/output_file.h"
#include "common/text.h"
#include "numerics/number_text.h"

namespace simensayo {

// What a line of the general model says, whatever the file kind.
struct GeneralModelLine {
  int m, t, g, v;  // replicate, patient within its group, group, visit (1 is V0)
  bool dropped;
  float value;
  int patient;  // within the replicate, through all its groups
};

class GeneralModelTextFormat {
 public:
  // Three counters of at most 5 digits (16-bit loop bounds), the visit (at
  // most 2 digits) and their blanks, the value, CR LF; the writes of whole
  // words past a line's end stay inside this room.
  static constexpr size_t kLineMax = 4 * 7 + kNumberTextMax + 2;

  explicit GeneralModelTextFormat(char decimal) : decimal_(decimal) {}

  // dropoutText: the dropout percentage as typed.
  static void writeHeader(TextFile& file, TextView dropoutText) {
    file.writeLine(Text(u"SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: ") +
                   Text(dropoutText));
    file.writeLine(std::string_view("REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE "));
  }

  // What one thread keeps from line to line: the text of the last counters,
  // made once for all of a patient's visits.
  class Cursor {
   public:
    static constexpr size_t kCopy = 24;  // 3 counters of at most 7 characters and their blanks

    // The prefix of these counters; at least kCopy bytes can be copied from it.
    std::string_view of(int m, int t, int g) {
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
  // REQUIRES kLineMax bytes of room at p.
  char* line(char* p, Cursor& cursor, const GeneralModelLine& l) const {
    const std::string_view counters = cursor.of(l.m, l.t, l.g);
    std::memcpy(p, counters.data(), Cursor::kCopy);
    p += counters.size();
    // The visit, 1 to 10, and its blank.
    static constexpr char kVisitText[11][4] = {"", "1 ", "2 ", "3 ", "4 ", "5 ",
                                               "6 ", "7 ", "8 ", "9 ", "10 "};
    std::memcpy(p, kVisitText[l.v], 4);
    p += l.v < 10 ? 2 : 3;
    if (l.dropped) *p++ = '.';
    else p += formatSingle(p, l.value, decimal_);
    appendCrLf(p);
    return p + 2;
  }

 private:
  char decimal_;
};

}  // namespace simensayo
