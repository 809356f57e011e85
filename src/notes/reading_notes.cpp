/*
 * Turns the readings of one or several runs into at most one note per field. readingNotes merges
 * the runs' lists, reads each field's text under every distinct reading and hands the results to
 * noteOf. There a text that cannot be read takes precedence; otherwise usedNote writes a note if a
 * value is doubtful or the readings disagree.
 */
#include "notes/reading_notes.h"

#include <algorithm>
#include <optional>

namespace simensayo {
namespace {

// Points into the merged list of readings, which must not grow or be reordered while these are
// alive.
struct Judged {
  const FieldReading* field;
  TextReading reading;
};

// Leaves out the control, which the caller compares, and valueUsed, which is merged instead of
// told apart.
bool sameReading(const FieldReading& a, const FieldReading& b) {
  return a.reading == b.reading && a.rounding == b.rounding && a.use == b.use;
}

std::optional<ReadingNote> usedNote(ReadingNote note, const std::vector<Judged>& judged,
                                    const RegionalSettings& regional);

std::optional<ReadingNote> noteOf(const Text& control, const Text& text, const std::vector<Judged>& judged,
                                  const RegionalSettings& regional) {
  ReadingNote note{control, text, {}, false};
  for (const Judged& j : judged) {
    // The first unreadable reading decides the note, even one whose value is unused, and misread
    // stays false because the run will stop there.
    if (j.reading.readable) continue;
    note.readAs = u"no se puede leer: " + j.reading.failure;
    return note;
  }
  // A value that reaches nothing the run writes is noted only when it
  // cannot be read.
  std::vector<Judged> used;
  for (const Judged& j : judged)
    if (j.field->valueUsed) used.push_back(j);
  if (used.empty()) return std::nullopt;
  return usedNote(std::move(note), used, regional);
}

// REQUIRES a judged list that is not empty. With a regional decimal point, "8.34" read regionally
// for group 1 and tolerantly for group 2 gives 8.34 and 834: the values differ, so both are shown,
// each with its use.
std::optional<ReadingNote> usedNote(ReadingNote note, const std::vector<Judged>& judged,
                                    const RegionalSettings& regional) {
  bool doubtful = false, differ = false;
  Text reasons;
  for (const Judged& j : judged) {
    doubtful = doubtful || j.reading.doubtful;
    differ = differ || j.reading.value != judged.front().reading.value;
    // Two readings often give the same reason; a reason already contained in the text is not
    // repeated.
    if (!j.reading.reasons.empty() && reasons.find(j.reading.reasons) == Text::npos)
      reasons += (reasons.empty() ? u"" : u"; ") + j.reading.reasons;
  }
  if (!doubtful && !differ) return std::nullopt;
  auto shown = [&](const Judged& j) { return valueText(j.reading.value, j.field->reading, regional); };
  auto where = [](const Judged& j) { return j.field->use.empty() ? Text() : u" " + j.field->use; };
  note.readAs = u"se lee como " + shown(judged.front());
  if (differ) {
    note.readAs += where(judged.front());
    for (size_t i = 1; i < judged.size(); ++i)
      note.readAs += (i + 1 == judged.size() ? u" y como " : u", como ") + shown(judged[i]) + where(judged[i]);
    // Values can differ with no reading doubtful in itself, which would leave the parentheses
    // empty.
    if (reasons.empty()) reasons = u"las lecturas no coinciden";
  }
  note.readAs += u" (" + reasons + u")";
  note.misread = true;
  return note;
}

}  // namespace

std::vector<ReadingNote> readingNotes(const WindowState& window, std::span<const RunKind> runs,
                                      const RegionalSettings& regional) {
  std::vector<FieldReading> all;
  for (RunKind run : runs)
    for (FieldReading& f : fieldReadings(window, run)) {
      auto seen = std::find_if(all.begin(), all.end(),
                               [&](const FieldReading& g) { return g.control == f.control && sameReading(g, f); });
      // One run that uses the value is enough for the merged entry to count as used, whichever run
      // came first.
      if (seen == all.end()) all.push_back(std::move(f));
      else seen->valueUsed = seen->valueUsed || f.valueUsed;
    }
  std::vector<ReadingNote> notes;
  for (const ControlSpec& c : window.table().controls) {
    std::vector<Judged> judged;
    for (const FieldReading& f : all)
      if (f.control == c.name) judged.push_back({&f, readText(window.text(c.name), f.reading, f.rounding, regional)});
    if (judged.empty()) continue;
    if (auto note = noteOf(Text(c.name), window.text(c.name), judged, regional)) notes.push_back(std::move(*note));
  }
  return notes;
}

std::vector<ReadingNote> readingNotes(const WindowState& window, RunKind run, const RegionalSettings& regional) {
  return readingNotes(window, std::span<const RunKind>(&run, 1), regional);
}

Text noteLine(const ReadingNote& note) { return note.control + u"=" + note.text + u" " + note.readAs; }

}  // namespace simensayo
