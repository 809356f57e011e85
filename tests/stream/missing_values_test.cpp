// The count of the values a run left out, per group and visit, and its
// report: a few patients' lines handed over in pieces, as a run's blocks
// split them.
#include "stream/missing_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace simensayo {
namespace {

DataLine line(int replicate, int group, int patient, int visit, bool dropped) {
  DataLine l;
  l.replicate = replicate;
  l.group = static_cast<int16_t>(group);
  l.patient = patient;
  l.visit = static_cast<int16_t>(visit);
  l.dropped = dropped;
  return l;
}

TEST(MissingValues, CountsEachGroupAndVisitAndWhoLeftAmongThoseStillIn) {
  const std::vector<DataLine> lines = {
      // Group 1: one patient leaves at visit 2, one misses visit 2 and comes
      // back, one stays; the next replicate's first patient is not the last
      // one's.
      line(1, 1, 1, 1, false),
      line(1, 1, 1, 2, true),
      line(1, 1, 1, 3, true),
      line(1, 1, 2, 1, false),
      line(1, 1, 2, 2, true),
      line(1, 1, 2, 3, false),
      line(1, 1, 3, 1, false),
      line(1, 1, 3, 2, false),
      line(1, 1, 3, 3, false),
      // Group 2: its first visit missing.
      line(1, 2, 1, 1, true),
      line(1, 2, 1, 2, true),
      line(1, 2, 1, 3, false),
      line(2, 1, 1, 1, true),
      line(2, 1, 1, 2, false),
      line(2, 1, 1, 3, false),
      // Not counted: a group beyond the five rows, a visit not known.
      line(2, 6, 1, 1, true),
      line(2, 1, 2, 0, true),
  };
  MissingValueCounter counter;
  // In pieces that split patients, as a run's blocks may.
  const std::span<const DataLine> all(lines);
  counter.lines(all.subspan(0, 4));
  counter.lines(all.subspan(4, 1));
  counter.lines(all.subspan(5, 8));
  counter.lines(all.subspan(13));
  const MissingValueCounts& c = counter.counts();
  EXPECT_EQ(c.groups(), 2);
  EXPECT_EQ(c.visits(), 3);
  struct Cell {
    int group, visit;
    int64_t lines, missing, stillIn, left;
  };
  const Cell cells[] = {
      {1, 1, 4, 1, 0, 0}, {1, 2, 4, 2, 3, 2}, {1, 3, 4, 1, 2, 0},
      {2, 1, 1, 1, 0, 0}, {2, 2, 1, 1, 0, 0}, {2, 3, 1, 0, 0, 0},
  };
  for (const Cell& e : cells) {
    SCOPED_TRACE(::testing::Message() << "group " << e.group << " visit " << e.visit);
    const int g = e.group - 1, v = e.visit - 1;
    EXPECT_EQ(c.lines[g][v], e.lines);
    EXPECT_EQ(c.missing[g][v], e.missing);
    EXPECT_EQ(c.stillIn[g][v], e.stillIn);
    EXPECT_EQ(c.left[g][v], e.left);
  }

  EXPECT_EQ(formatMissingValues(c, true, ','),
            "Valores que faltan (% de los pacientes), por grupo y visita:\n"
            "                V0      V1      V2\n"
            "grupo 1       25,0    50,0    25,0\n"
            "grupo 2      100,0   100,0     0,0\n"
            "Abandonan en la visita (% de los que seguían en la anterior):\n"
            "                V0      V1      V2\n"
            "grupo 1          -    66,7     0,0\n"
            "grupo 2          -       -       -\n");
  // The intermittent mode has no one who leaves for good; no line, no report.
  EXPECT_EQ(formatMissingValues(c, false).find("Abandonan"), std::string::npos);
  EXPECT_EQ(formatMissingValues(MissingValueCounts{}, true), "");
}

}  // namespace
}  // namespace simensayo
