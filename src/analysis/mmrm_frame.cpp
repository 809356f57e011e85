/*
 * Condenses the patients' series into sums per visit pattern and group, so later likelihood work
 * need not revisit individual patients. A first pass gathers the visit keys and totals, from which
 * the visit list, the design and the centre follow; a second files each patient's centred values
 * under the pattern of visits they have. Checks sit between these steps, and the first that fails
 * ends the work with a reason and no patterns.
 */
#include "analysis/mmrm_frame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace simensayo {

// Group g's means occupy their own block of beta: with 2 groups and 3 visits, cells[1] has its
// identity in columns 3 to 5, so beta[4] is group 2's mean at the second visit. Adding 1 to every
// value adds 1 to every mean, hence the vector of ones.
MmrmMeanDesign cellMeansDesign(int groups, int visits) {
  MmrmMeanDesign d;
  const int p = groups * visits;
  d.cells.assign(groups, Eigen::MatrixXd::Zero(visits, p));
  for (int g = 0; g < groups; ++g) d.cells[g].middleCols(g * visits, visits).setIdentity();
  d.constant = Eigen::VectorXd::Ones(p);
  d.cellMeans = true;
  return d;
}

namespace {

struct Visit {
  int index;
  double value;
};

std::string visitName(const MmrmFrame& f, int index) { return std::to_string(f.visitNumbers[index]); }

}  // namespace

MmrmFrame mmrmFrame(std::span<const PatientSeries> patients, int groups) {
  MmrmFrame frame;
  frame.groups = groups;
  auto fail = [&](std::string why) {
    frame.problem = std::move(why);
    frame.patterns.clear();
    return frame;
  };

  // Visits are known by number where the source gives them, else by time.
  bool numbered = false, unnumbered = false;
  std::vector<double> keys;
  double valueSum = 0;
  std::vector<long> perGroup(groups, 0);
  for (const PatientSeries& p : patients) {
    if (p.visits.empty()) continue;
    // Must precede the perGroup increment, which indexes by group - 1.
    if (p.group < 1 || p.group > groups)
      return fail("un paciente tiene un grupo fuera de 1.." + std::to_string(groups));
    ++frame.patients;
    ++perGroup[p.group - 1];
    for (const Observation& o : p.visits) {
      (o.visit > 0 ? numbered : unnumbered) = true;
      keys.push_back(o.visit > 0 ? static_cast<double>(o.visit) : o.time);
      valueSum += o.value;
      ++frame.observations;
    }
  }
  // Numbers and times share one key list, so a visit numbered 2 and a time of 2.0 would otherwise
  // merge.
  if (numbered && unnumbered) return fail("unas observaciones dicen su visita y otras no");
  // A NaN key would break the ordering that sort and lower_bound rely on.
  for (double k : keys)
    if (!std::isfinite(k)) return fail("una visita no tiene tiempo");
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // Times 0, 2.5 and 6 are named 1, 2, 3; given numbers 1, 3, 7 keep their names but take indices
  // 0, 1, 2.
  for (size_t i = 0; i < keys.size(); ++i)
    frame.visitNumbers.push_back(numbered ? static_cast<int>(keys[i]) : static_cast<int>(i) + 1);
  const int V = frame.visits();
  for (int g = 0; g < groups; ++g)
    if (perGroup[g] == 0) return fail("el grupo " + std::to_string(g + 1) + " no tiene datos");
  frame.design = cellMeansDesign(groups, V);
  if (!(frame.residualDf() > 0)) return fail("hay menos observaciones que medias de grupo y visita");
  frame.centre = valueSum / static_cast<double>(frame.observations);
  // One non-finite value makes the whole sum non-finite, so testing the mean covers every
  // observation.
  if (!std::isfinite(frame.centre)) return fail("hay valores no finitos");

  auto indexOf = [&](const Observation& o) {
    const double key = o.visit > 0 ? static_cast<double>(o.visit) : o.time;
    return static_cast<int>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
  };
  Eigen::MatrixXi cellCount = Eigen::MatrixXi::Zero(groups, V);
  Eigen::MatrixXi together = Eigen::MatrixXi::Zero(V, V);
  std::map<std::vector<int>, size_t> patternOf;
  std::vector<Visit> seen;
  for (const PatientSeries& p : patients) {
    if (p.visits.empty()) continue;
    seen.clear();
    for (const Observation& o : p.visits) seen.push_back({indexOf(o), o.value - frame.centre});
    // Sorting puts repeated visits side by side and gives patients with the same visits the same
    // map key, whatever order their observations came in.
    std::sort(seen.begin(), seen.end(), [](const Visit& a, const Visit& b) { return a.index < b.index; });
    std::vector<int> visits;
    Eigen::VectorXd y(seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      if (i > 0 && seen[i].index == seen[i - 1].index)
        return fail("un paciente tiene la visita " + visitName(frame, seen[i].index) + " dos veces");
      visits.push_back(seen[i].index);
      y[static_cast<Eigen::Index>(i)] = seen[i].value;
      ++cellCount(p.group - 1, seen[i].index);
    }
    for (int a : visits)
      for (int b : visits) ++together(a, b);
    // The map holds positions, not pointers, because patterns may reallocate as it grows.
    auto [it, added] = patternOf.try_emplace(visits, frame.patterns.size());
    if (added) {
      MmrmPattern pattern;
      pattern.visits = visits;
      frame.patterns.push_back(std::move(pattern));
    }
    MmrmPattern& pattern = frame.patterns[it->second];
    pattern.count += 1;
    auto group = std::find_if(pattern.groups.begin(), pattern.groups.end(),
                              [&](const MmrmPatternGroup& s) { return s.group == p.group - 1; });
    if (group == pattern.groups.end()) {
      const Eigen::Index m = static_cast<Eigen::Index>(visits.size());
      pattern.groups.push_back({p.group - 1, 0, Eigen::VectorXd::Zero(m), Eigen::MatrixXd::Zero(m, m)});
      group = pattern.groups.end() - 1;
    }
    // These three totals suffice for residuals at any mean mu: their sum of squares is sumYy -
    // sumY mu' - mu sumY' + count mu mu'.
    group->count += 1;
    group->sumY += y;
    group->sumYy += y * y.transpose();
  }
  for (int g = 0; g < groups; ++g)
    for (int v = 0; v < V; ++v)
      if (cellCount(g, v) == 0)
        return fail("el grupo " + std::to_string(g + 1) + " no tiene datos en la visita " + visitName(frame, v));
  // Such a pair enters no pattern's sub-matrix, so the likelihood would hold no direct information
  // on its covariance.
  for (int a = 0; a < V; ++a)
    for (int b = 0; b < a; ++b)
      if (together(a, b) == 0)
        return fail("ningún paciente tiene a la vez las visitas " + visitName(frame, b) + " y " + visitName(frame, a) +
                    ": su covarianza no es estimable");
  for (MmrmPattern& pattern : frame.patterns)
    std::sort(pattern.groups.begin(), pattern.groups.end(),
              [](const MmrmPatternGroup& a, const MmrmPatternGroup& b) { return a.group < b.group; });
  return frame;
}

}  // namespace simensayo
