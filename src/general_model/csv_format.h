#pragma once
// The general-model data file as CSV (RFC 4180): a header row, then one row
// per replicate, group, patient and visit,
// "replica,paciente,individuo,grupo,visita,tiempo,valor", CR LF, numbers
// with a decimal point whatever the regional setting and an empty field for
// a dropout. `paciente` numbers the patients of a replicate through all its
// groups; `individuo` is the number within the group, as in the text file;
// `valor` is the text file's value text with a point. Same members as
// GeneralModelTextFormat.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "common/output_file.h"
#include "general_model/text_format.h"
#include "numerics/number_text.h"

namespace simensayo {

// A number as a CSV field: general number form with a decimal point.
inline std::string csvNumber(double value) {
  char buf[kNumberTextMax + 8];
  return std::string(buf, formatDouble(buf, value, '.'));
}

class GeneralModelCsvFormat {
 public:
  static constexpr int kVisits = 10;
  static constexpr size_t kTimeMax = kNumberTextMax;
  // Five counters of at most 7 characters with their commas, the time, the
  // value, CR LF; whole-word writes past a line's end stay inside it.
  static constexpr size_t kLineMax = 5 * 8 + kTimeMax + 1 + kNumberTextMax + 2;

  // times: each visit's time as its field's text (at most kTimeMax bytes).
  explicit GeneralModelCsvFormat(const std::array<std::string, kVisits>& times) {
    for (int v = 0; v < kVisits; ++v) {
      const std::string& t = times[v].size() <= kTimeMax ? times[v] : std::string();
      std::memcpy(times_[v], t.data(), t.size());
      timeSizes_[v] = t.size();
    }
  }

  static void writeHeader(TextFile& file) {
    file.writeLine(std::string_view("replica,paciente,individuo,grupo,visita,tiempo,valor"));
  }

  // Nothing is kept from line to line.
  struct Cursor {};

  // The row's text at p; returns its end. REQUIRES kLineMax bytes of room.
  char* line(char* p, Cursor&, const GeneralModelLine& l) const {
    p += formatWhole(p, l.m);
    *p++ = ',';
    p += formatWhole(p, l.patient);
    *p++ = ',';
    p += formatWhole(p, l.t);
    *p++ = ',';
    p += formatWhole(p, l.g);
    *p++ = ',';
    p += formatWhole(p, l.v);
    *p++ = ',';
    std::memcpy(p, times_[l.v - 1], timeSizes_[l.v - 1]);
    p += timeSizes_[l.v - 1];
    *p++ = ',';
    if (!l.dropped) p += formatSingle(p, l.value, '.');
    appendCrLf(p);
    return p + 2;
  }

 private:
  char times_[kVisits][kTimeMax] = {};
  size_t timeSizes_[kVisits] = {};
};

}  // namespace simensayo
