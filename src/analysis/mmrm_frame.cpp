/*
 * Reduces the patients' series to sums by visit pattern and group: counts, centred values and
 * their products, and with covariates the cross moments with those. A first pass over the patients
 * fixes the visits, the design and the centres; a second sorts each patient into a pattern and
 * adds to its sums, and the checks on empty cells and visit pairs can only follow that. The change
 * from baseline is the same construction on rewritten series, with the baseline as its one
 * covariate. Bad input comes back as a text in `problem` with no patterns, so `problem` has to be
 * read first.
 */
#include "analysis/mmrm_frame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace simensayo {

// One coefficient per group and visit: row v of group g's cells picks column g * visits + v. With
// 2 groups and 3 visits, group 1's visit 2 (both from 0) is column 5.
MmrmMeanDesign cellMeansDesign(int groups, int visits) {
  MmrmMeanDesign d;
  const int p = groups * visits;
  d.cells.assign(groups, Eigen::MatrixXd::Zero(visits, p));
  for (int g = 0; g < groups; ++g) d.cells[g].middleCols(g * visits, visits).setIdentity();
  d.constant = Eigen::VectorXd::Ones(p);
  d.cellMeans = true;
  return d;
}

// The cell means come first, then one slope per covariate and visit, shared by the groups since
// each gets the same right-hand block. With 2 groups, 3 visits and 1 covariate p = 9, and the
// slope at visit 1 (from 0) is column 7.
MmrmMeanDesign covariateSlopesDesign(int groups, int visits, int covariates) {
  MmrmMeanDesign d;
  const int cells = groups * visits, p = cells + covariates * visits;
  d.cells.assign(groups, Eigen::MatrixXd::Zero(visits, p));
  for (int g = 0; g < groups; ++g) d.cells[g].middleCols(g * visits, visits).setIdentity();
  d.covariates = covariates;
  d.covariateCells.assign(groups, Eigen::MatrixXd::Zero(covariates * visits, p));
  for (int g = 0; g < groups; ++g) d.covariateCells[g].rightCols(covariates * visits).setIdentity();
  // These coefficients give a mean of 1 at every visit whatever the covariates: a shift of all
  // values moves the cell means and leaves the slopes alone.
  d.constant = Eigen::VectorXd::Zero(p);
  d.constant.head(cells).setOnes();
  return d;
}

namespace {

struct Visit {
  int index;
  double value;
};

std::string visitName(const MmrmFrame& f, int index) { return std::to_string(f.visitNumbers[index]); }

// The frame of the patients, each with `width` covariates (covariates[i *
// width + c] of patient i, centred here).
MmrmFrame buildFrame(std::span<const PatientSeries> patients, int groups, std::span<const double> covariates,
                     int width) {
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
    // Patients without visits are passed over in every loop, before their group is even checked,
    // and enter no count.
    if (p.visits.empty()) continue;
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
  // Numbers and times would otherwise be sorted together in `keys` as if on one scale.
  if (numbered && unnumbered) return fail("unas observaciones dicen su visita y otras no");
  // Has to precede the sort, whose ordering a NaN would break.
  for (double k : keys)
    if (!std::isfinite(k)) return fail("una visita no tiene tiempo");
  std::sort(keys.begin(), keys.end());
  // From here a visit's index is its key's position. Times are matched exactly, so two that differ
  // by rounding are two visits.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (size_t i = 0; i < keys.size(); ++i)
    frame.visitNumbers.push_back(numbered ? static_cast<int>(keys[i]) : static_cast<int>(i) + 1);
  const int V = frame.visits();
  for (int g = 0; g < groups; ++g)
    if (perGroup[g] == 0) return fail("el grupo " + std::to_string(g + 1) + " no tiene datos");
  frame.design = width == 0 ? cellMeansDesign(groups, V) : covariateSlopesDesign(groups, V, width);
  if (!(frame.residualDf() > 0)) return fail("hay menos observaciones que medias de grupo y visita");
  frame.centre = valueSum / static_cast<double>(frame.observations);
  // One infinite or NaN value makes the sum non-finite, so testing the mean tests them all.
  if (!std::isfinite(frame.centre)) return fail("hay valores no finitos");
  Eigen::VectorXd z;
  if (width > 0) {
    frame.covariateCentres.assign(static_cast<size_t>(width), 0.0);
    Eigen::VectorXd sum = Eigen::VectorXd::Zero(width), lowest = Eigen::VectorXd::Constant(width, HUGE_VAL),
                    highest = Eigen::VectorXd::Constant(width, -HUGE_VAL);
    for (size_t i = 0; i < patients.size(); ++i) {
      if (patients[i].visits.empty()) continue;
      for (int c = 0; c < width; ++c) {
        // Indexed by the position in `patients`, so those without visits still occupy their row.
        const double v = covariates[i * static_cast<size_t>(width) + static_cast<size_t>(c)];
        sum[c] += v;
        lowest[c] = std::min(lowest[c], v);
        highest[c] = std::max(highest[c], v);
      }
    }
    for (int c = 0; c < width; ++c) {
      // Each patient weighs once here, however many visits it has, unlike the centre of the
      // values.
      frame.covariateCentres[static_cast<size_t>(c)] = sum[c] / static_cast<double>(frame.patients);
      if (!std::isfinite(frame.covariateCentres[static_cast<size_t>(c)])) return fail("hay valores no finitos");
      // A constant covariate would be zero once centred, leaving its slopes undetermined.
      if (!(highest[c] > lowest[c])) return fail("el basal es el mismo en todos los pacientes");
    }
    z.resize(width);
  }

  auto indexOf = [&](const Observation& o) {
    const double key = o.visit > 0 ? static_cast<double>(o.visit) : o.time;
    return static_cast<int>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
  };
  Eigen::MatrixXi cellCount = Eigen::MatrixXi::Zero(groups, V);
  Eigen::MatrixXi together = Eigen::MatrixXi::Zero(V, V);
  std::map<std::vector<int>, size_t> patternOf;
  std::vector<Visit> seen;
  for (size_t patient = 0; patient < patients.size(); ++patient) {
    const PatientSeries& p = patients[patient];
    if (p.visits.empty()) continue;
    seen.clear();
    for (const Observation& o : p.visits) seen.push_back({indexOf(o), o.value - frame.centre});
    // Puts repeated visits side by side for the check below, and gives patients with the same
    // visits the same map key whatever order they were listed in.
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
    // The map holds positions, which stay valid when `patterns` grows and moves its elements.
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
      pattern.groups.push_back(
          {p.group - 1, 0, Eigen::VectorXd::Zero(m), Eigen::MatrixXd::Zero(m, m), {}, {}, {}, {}, {}});
      group = pattern.groups.end() - 1;
    }
    group->count += 1;
    group->sumY += y;
    // With the count and sumY this is enough for the residual products about any mean m: sumYy -
    // sumY m' - m sumY' + count m m'.
    group->sumYy += y * y.transpose();
    if (width > 0) {
      for (int c = 0; c < width; ++c)
        z[c] = covariates[patient * static_cast<size_t>(width) + static_cast<size_t>(c)] -
               frame.covariateCentres[static_cast<size_t>(c)];
      if (group->sumZ.size() == 0) {
        group->sumZ = Eigen::VectorXd::Zero(width);
        group->sumZz = Eigen::MatrixXd::Zero(width, width);
        group->sumYz = Eigen::MatrixXd::Zero(y.size(), width);
      }
      group->sumZ += z;
      group->sumZz += z * z.transpose();
      group->sumYz += y * z.transpose();
      // Laid end to end in the same patient order: the k-th patient's values start at k times the
      // pattern's visits, its covariates at k * width.
      group->patientValues.insert(group->patientValues.end(), y.data(), y.data() + y.size());
      group->patientCovariates.insert(group->patientCovariates.end(), z.data(), z.data() + z.size());
    }
  }
  for (int g = 0; g < groups; ++g)
    for (int v = 0; v < V; ++v)
      if (cellCount(g, v) == 0)
        return fail("el grupo " + std::to_string(g + 1) + " no tiene datos en la visita " + visitName(frame, v));
  // Without a patient seen at both visits, no term of the likelihood would involve that covariance
  // directly.
  for (int a = 0; a < V; ++a)
    for (int b = 0; b < a; ++b)
      if (together(a, b) == 0)
        return fail("ningún paciente tiene a la vez las visitas " + visitName(frame, b) + " y " + visitName(frame, a) +
                    ": su covarianza no es estimable");
  // Groups were added as patients turned up; sorting makes their order independent of the input's.
  for (MmrmPattern& pattern : frame.patterns)
    std::sort(pattern.groups.begin(), pattern.groups.end(),
              [](const MmrmPatternGroup& a, const MmrmPatternGroup& b) { return a.group < b.group; });
  return frame;
}

}  // namespace

MmrmFrame mmrmFrame(std::span<const PatientSeries> patients, int groups) { return buildFrame(patients, groups, {}, 0); }

// Values 10, 12, 15 become changes 2 and 5 with covariate 10. Patients lacking the first visit, or
// having nothing besides it, are dropped and count nowhere.
MmrmFrame mmrmChangeFrame(std::span<const PatientSeries> patients, int groups) {
  // The first visit: number 1 where the observations say their numbers,
  // else the earliest time.
  bool numbered = false;
  // Taken over all patients: one whose own first time is later has no baseline.
  double earliest = HUGE_VAL;
  for (const PatientSeries& p : patients)
    for (const Observation& o : p.visits) {
      numbered = numbered || o.visit > 0;
      earliest = std::min(earliest, o.time);
    }
  auto isBaseline = [&](const Observation& o) { return numbered ? o.visit == 1 : o.time == earliest; };
  std::vector<PatientSeries> changes;
  std::vector<double> baselines;
  changes.reserve(patients.size());
  baselines.reserve(patients.size());
  for (const PatientSeries& p : patients) {
    const auto first = std::find_if(p.visits.begin(), p.visits.end(), isBaseline);
    if (first == p.visits.end() || p.visits.size() < 2) continue;
    PatientSeries change;
    change.group = p.group;
    for (const Observation& o : p.visits)
      if (&o != &*first) change.visits.push_back({o.time, o.value - first->value, o.visit});
    changes.push_back(std::move(change));
    // Pushed together with its series, so that entry i of both lists is the same patient, as
    // buildFrame expects.
    baselines.push_back(first->value);
  }
  if (changes.empty()) {
    MmrmFrame frame;
    frame.groups = groups;
    frame.problem = "ningún paciente tiene el basal y una visita posterior";
    return frame;
  }
  for (double b : baselines)
    if (!std::isfinite(b)) {
      MmrmFrame frame;
      frame.groups = groups;
      frame.problem = "hay valores no finitos";
      return frame;
    }
  return buildFrame(changes, groups, baselines, 1);
}

}  // namespace simensayo
