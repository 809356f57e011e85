/*
 * Reduces a replicate to the sums its fit works on, in two passes over the patients. The first
 * counts, checks and takes the mean of the values; a failed check sets problem and returns at
 * once, with no patterns. The second takes each patient's sums on centred values, and sorting then
 * puts equal designs side by side to be merged.
 */
#include "analysis/slopes_frame.h"

#include <algorithm>
#include <cmath>

namespace simensayo {
namespace {

struct PatientSums {
  int group;
  double n, st, stt, zy0, zy1, yy;
};

}  // namespace

SlopesFrame slopesFrame(std::span<const PatientSeries> patients, int groups) {
  SlopesFrame frame;
  frame.groups = groups;
  frame.patientsPerGroup.assign(groups, 0);
  frame.timeVariesInGroup.assign(groups, false);
  double valueSum = 0;
  for (const PatientSeries& p : patients) {
    // Skipped before the group check, so a patient with no visits may have a group out of range.
    if (p.visits.empty()) continue;
    if (p.group < 1 || p.group > groups) {
      frame.problem = "un paciente tiene un grupo fuera de 1.." + std::to_string(groups);
      return frame;
    }
    frame.observations += static_cast<long>(p.visits.size());
    ++frame.patients;
    ++frame.patientsPerGroup[p.group - 1];
    for (const Observation& o : p.visits) {
      valueSum += o.value;
      if (o.time != p.visits.front().time) frame.timeVariesInGroup[p.group - 1] = true;
    }
  }
  for (int g = 0; g < groups; ++g)
    if (frame.patientsPerGroup[g] == 0) {
      frame.problem = "el grupo " + std::to_string(g + 1) + " no tiene datos";
      return frame;
    }
  if (!(frame.residualDf() > 0)) {
    frame.problem = "hay menos observaciones que efectos fijos";
    return frame;
  }
  frame.centre = valueSum / static_cast<double>(frame.observations);
  // A single NaN or infinite value makes the mean non-finite, so one test covers the values.
  if (!std::isfinite(frame.centre)) {
    frame.problem = "hay valores no finitos";
    return frame;
  }

  std::vector<PatientSums> sums;
  sums.reserve(patients.size());
  for (const PatientSeries& p : patients) {
    if (p.visits.empty()) continue;
    PatientSums s{p.group - 1, 0, 0, 0, 0, 0, 0};
    for (const Observation& o : p.visits) {
      const double y = o.value - frame.centre;
      s.n += 1;
      s.st += o.time;
      s.stt += o.time * o.time;
      s.zy0 += y;
      s.zy1 += o.time * y;
      s.yy += y * y;
    }
    sums.push_back(s);
  }
  // Merging looks only at the last pattern, so equal keys must be adjacent.
  std::sort(sums.begin(), sums.end(), [](const PatientSums& a, const PatientSums& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.n != b.n) return a.n < b.n;
    if (a.st != b.st) return a.st < b.st;
    return a.stt < b.stt;
  });
  for (const PatientSums& s : sums) {
    // Only the sums must agree: visits at 0, 4, 5 and at 1, 2, 6 both give 3, 9, 41 and share a
    // pattern.
    if (frame.patterns.empty() || frame.patterns.back().group != s.group || frame.patterns.back().n != s.n ||
        frame.patterns.back().st != s.st || frame.patterns.back().stt != s.stt) {
      SlopesPattern pattern;
      pattern.group = s.group;
      pattern.n = s.n;
      pattern.st = s.st;
      pattern.stt = s.stt;
      frame.patterns.push_back(pattern);
    }
    SlopesPattern& pt = frame.patterns.back();
    pt.count += 1;
    const Eigen::Vector2d zy(s.zy0, s.zy1);
    pt.sumZy += zy;
    // Summed patient by patient: zy0 of 1 and -1 cancel in sumZy but give 2 here.
    pt.sumZyZy += zy * zy.transpose();
    pt.sumYy += s.yy;
  }
  return frame;
}

}  // namespace simensayo
