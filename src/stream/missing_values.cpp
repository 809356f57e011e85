/*
 * Tallies lines, missing values and departures per group and visit as spans of lines arrive, and
 * turns the tallies into text tables. Each line is compared with the one before it, kept between
 * calls, so a patient's lines have to arrive together and in visit order. Percentages are worked
 * out only when the report is formatted.
 */
#include "stream/missing_values.h"

#include <charconv>

namespace simensayo {
namespace {

// The arrays are indexed with group - 1 and visit - 1 unchecked, so this test has to pass first.
bool counted(const DataLine& l) {
  return l.group >= 1 && l.group <= MissingValueCounts::kGroups && l.visit >= 1 &&
         l.visit <= MissingValueCounts::kVisits;
}

bool samePatient(const DataLine& a, const DataLine& b) {
  return a.replicate == b.replicate && a.group == b.group && a.patient == b.patient;
}

// A percentage with one decimal, or "-" for no line; locale-independent.
std::string percent(int64_t part, int64_t whole, char decimal) {
  if (whole == 0) return "-";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, 100.0 * static_cast<double>(part) / static_cast<double>(whole),
                               std::chars_format::fixed, 1);
  // to_chars writes no terminating null; r.ptr marks the end.
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == '.') c = decimal;
  return s;
}

// A text as wide as the column or wider still gets one space, so neighbouring cells never run
// together.
std::string padLeft(const std::string& s, size_t width) {
  return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

// Empty groups below the highest count too: lines in groups 1 and 3 give 3.
int MissingValueCounts::groups() const {
  int highest = 0;
  for (int g = 0; g < kGroups; ++g)
    for (int v = 0; v < kVisits; ++v)
      if (lines[g][v] > 0) highest = g + 1;
  return highest;
}

int MissingValueCounts::visits() const {
  int highest = 0;
  for (int g = 0; g < kGroups; ++g)
    for (int v = 0; v < kVisits; ++v)
      if (lines[g][v] > 0 && v + 1 > highest) highest = v + 1;
  return highest;
}

void MissingValueCounter::lines(std::span<const DataLine> lines) {
  for (const DataLine& l : lines) {
    if (counted(l)) {
      const int g = l.group - 1, v = l.visit - 1;
      ++counts_.lines[g][v];
      if (l.dropped) ++counts_.missing[g][v];
      // A patient's visits come one after the other.
      if (hasPrevious_ && samePatient(previous_, l) && previous_.visit == l.visit - 1 && !previous_.dropped) {
        // A patient observed at visits 1 and 2 and missing at 3 and 4 adds to stillIn at 2 and 3
        // and to left at 3; visit 4 adds only to lines and missing.
        ++counts_.stillIn[g][v];
        if (l.dropped) ++counts_.left[g][v];
      }
    }
    // Kept for uncounted lines too, so the comparison is with the line directly before.
    previous_ = l;
    hasPrevious_ = true;
  }
}

std::string formatMissingValues(const MissingValueCounts& c, bool monotone, char decimal) {
  const int groups = c.groups(), visits = c.visits();
  if (groups == 0) return {};
  constexpr size_t kLabel = 10, kColumn = 8;
  auto table = [&](const std::string& title, auto cell) {
    std::string out = title + "\n" + std::string(kLabel, ' ');
    for (int v = 1; v <= visits; ++v) out += padLeft("V" + std::to_string(v - 1), kColumn);
    out += "\n";
    for (int g = 1; g <= groups; ++g) {
      std::string label = "grupo " + std::to_string(g);
      // "grupo 5" takes 7 of the 10 characters; a label longer than kLabel would wrap the unsigned
      // subtraction.
      out += label + std::string(kLabel - label.size(), ' ');
      for (int v = 1; v <= visits; ++v) out += padLeft(cell(g - 1, v - 1), kColumn);
      out += "\n";
    }
    return out;
  };
  std::string out = table("Valores que faltan (% de los pacientes), por grupo y visita:",
                          [&](int g, int v) { return percent(c.missing[g][v], c.lines[g][v], decimal); });
  if (monotone)
    out += table("Abandonan en la visita (% de los que seguían en la anterior):", [&](int g, int v) {
      return v == 0 ? std::string("-") : percent(c.left[g][v], c.stillIn[g][v], decimal);
    });
  return out;
}

}  // namespace simensayo
