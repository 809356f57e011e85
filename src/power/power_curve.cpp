/*
 * Draws a power curve: every size of the grid first, then a bisection between the two neighbouring
 * sizes where the power first reaches the target. For each size CurveDrawing sends the replicates
 * through an ordered pool whose stages are CurveFits, adds the closed form's power and inserts the
 * point in order of size. Simulation and fitting write only to their own job, while the shared
 * sums are filled at delivery, in replicate order, so the results do not depend on the number of
 * threads. checkCurveDesign is a separate call to make beforehand, since drawPowerCurve does not
 * check the design.
 */
#include "power/power_curve.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

#include "analysis/power_results.h"
#include "common/cores.h"
#include "common/interruption.h"
#include "common/ordered_pool.h"
#include "common/run_error.h"
#include "effects/correlated_normals.h"
#include "general_model/patient_effects.h"
#include "general_model/slopes.h"
#include "general_model/walk.h"
#include "power/closed_form_power.h"
#include "power/curve_replicates.h"
#include "power/marginal_power.h"
#include "power/study_analysis.h"
#include "stream/missing_values.h"

namespace simensayo {
namespace {

constexpr size_t kJobsPerThread = 4;

// The replicates fitted over the whole curve, told as they are delivered.
struct CurveProgress {
  // May be null. The count and the first failure are references into the curve, so they are kept
  // there even without a sink or when the drawing stops early.
  RunProgress* sink;
  long& fitted;
  long expected;
  std::string& firstFailure;  // of the whole curve
  void one() {
    ++fitted;
    if (sink) sink->advanced(ProgressUnit::Replicates, fitted, expected);
  }
};

struct CurveJob {
  int replicate = 0;
  std::vector<PowerResultRow> rows;
  MissingValueCounter missing;  // this replicate's
};

// The stages of one size's replicates (common/ordered_pool.h): each made and
// fitted on a thread of its own, its rows summed in replicate order.
class CurveFits {
 public:
  CurveFits(const CurveSetup& setup, const GeneralModelInputs& in, const CurveStreams& streams,
            std::span<const int> groupSizes, std::vector<double> truth, PowerSummaryAccumulator& sums,
            MissingValueCounts& missing, CurveProgress& progress)
      : setup_(setup),
        in_(in),
        streams_(streams),
        groupSizes_(groupSizes),
        truth_(std::move(truth)),
        sums_(sums),
        missing_(missing),
        progress_(progress) {}

  // Nothing to do in these two stages, because a replicate derives all its streams from its
  // number.
  void allocate(CurveJob&) {}
  void prepare(CurveJob&) {}
  // Runs on several threads at once, so it may only read the shared members and write to its own
  // job; the sums wait for deliver.
  void work(CurveJob& job) {
    const ReplicateData patients =
        setup_.marginal
            ? simulateMarginalCurveReplicate(*setup_.marginal, streams_, job.replicate, groupSizes_, &job.missing)
            : generalReplicate(job);
    const AnalysisChoice choice{setup_.model, setup_.rule, setup_.robust, setup_.structure};
    // 0 leaves the fits of the general model at their own visit.
    const int compared = setup_.marginal ? comparedVisit(setup_.model, setup_.primaryVisit) : 0;
    const AnalysisFit fit = analyseReplicate(patients, static_cast<int>(groupSizes_.size()), choice, compared);
    job.rows = powerResultRows(job.replicate, fit, choice, truth_,
                               setup_.marginal ? compared : primaryVisit(in_, setup_.model));
  }
  void deliver(CurveJob& job) {
    for (const PowerResultRow& row : job.rows) {
      sums_.add(row);
      // Delivery follows replicate order, so the reason kept comes from the earliest failing
      // replicate, not from the thread that finished first. Later sizes do not replace it.
      if (row.status == FitStatus::NotConverged && progress_.firstFailure.empty()) progress_.firstFailure = row.reason;
    }
    missing_ += job.missing.counts();
    progress_.one();
  }
  // Jobs are filled again for later replicates; without a fresh counter, the missing values of one
  // replicate would be added again with the next.
  void clear(CurveJob& job) {
    job.rows.clear();
    job.missing = MissingValueCounter{};
  }

 private:
  ReplicateData generalReplicate(CurveJob& job) const {
    // The effects' source is this thread's: it holds the effects drawn last.
    JacobiGeneratorFactory unused(0);
    // The generator given here is a placeholder: simulateCurveReplicate puts each group's own in
    // its place before drawing.
    PatientEffectsSource effects(in_, unused);
    return simulateCurveReplicate(in_, streams_, job.replicate, groupSizes_, effects, &job.missing);
  }

  const CurveSetup& setup_;
  const GeneralModelInputs& in_;
  const CurveStreams& streams_;
  // A view of the sizes held by the point under evaluation, which must stay in place until the
  // pool has finished.
  const std::span<const int> groupSizes_;
  const std::vector<double> truth_;
  // Whoever delivers (one thread at a time).
  PowerSummaryAccumulator& sums_;
  MissingValueCounts& missing_;
  CurveProgress& progress_;
};

// The design at one size: its groups' patients.
GeneralModelInputs atSize(const GeneralModelInputs& in, std::span<const int> groupSizes) {
  // Works on a copy, so the typed design stays as it was for the next size.
  GeneralModelInputs sized = in;
  for (size_t g = 0; g < groupSizes.size() && g < static_cast<size_t>(kTreatmentRows); ++g) {
    // The size is narrowed to int16_t, so it must not exceed 32767.
    const int16_t n = static_cast<int16_t>(groupSizes[g]);
    sized.patients[g] = Reading<int16_t>::of([n] { return n; });
  }
  // Effects are drawn one group at a time, so the largest group sets the number of cases: sizes
  // 30, 60 and 30 need 60.
  const int32_t most = groupSizes.empty() ? 0 : *std::max_element(groupSizes.begin(), groupSizes.end());
  sized.cases = Reading<int32_t>::of([most] { return most; });
  return sized;
}

class CurveDrawing {
 public:
  // The expected total is an upper bound, as the length of the search is not known yet: 1000
  // replicates, 5 listed sizes and at most 4 search steps make 9000. The curve's fields are bound
  // by reference, so the curve must outlive the drawing.
  CurveDrawing(const CurveSetup& setup, RunProgress* progress, PowerCurve& curve)
      : setup_(setup),
        streams_(setup.seed),
        curve_(curve),
        groups_(setup.marginal ? setup.marginal->groups.get() : setup.in.groups.get()),
        progress_{progress, curve.replicatesFitted,
                  setup.replicates * static_cast<long>(setup.sizes.size() + mostSearchSteps(setup.sizes)),
                  curve.firstFailure} {
    curve_.replicatesExpected = progress_.expected;
  }

  // The grid, then the search between the sizes that bracket the target.
  void draw() {
    // The whole grid is drawn, also past the first size that reaches the target, so that the
    // report shows every listed size.
    for (int n : setup_.sizes) evaluate(n, false);
    const std::vector<int>& sizes = setup_.sizes;
    // Index of the first listed size that reaches the target, which needs a list that ascends and
    // is not empty. With 20, 40 and 60 at powers 0.55, 0.83 and 0.94 and a target of 0.8, k is 1.
    size_t k = 0;
    while (k < sizes.size() && !reaches(curve_.at(sizes[k])->global, setup_.target)) ++k;
    if (k == sizes.size()) {
      curve_.answer = {CurveAnswerKind::NoneReaches, sizes.back()};
    } else if (k == 0) {
      curve_.answer = {CurveAnswerKind::SmallestReaches, sizes.front()};
    } else {
      int below = sizes[k - 1], above = sizes[k];
      // Throughout, below falls short and above reaches the target, and both have been evaluated.
      // From 20 and 40, if sizes from 34 up reach it, the middles are 30, 35, 32, 33 and 34, and
      // the loop ends with 33 below and 34 above. Were the power to dip between the two, the
      // answer would still be a size that reaches it next to one that does not.
      while (above - below > 1) {
        const int middle = below + (above - below) / 2;
        (reaches(evaluate(middle, true).global, setup_.target) ? above : below) = middle;
      }
      curve_.answer = {CurveAnswerKind::Found, above};
    }
    // The search took fewer sizes than it might have: the count is whole.
    if (progress_.sink) progress_.sink->advanced(ProgressUnit::Replicates, progress_.expected, progress_.expected);
  }

 private:
  // Evaluates one size and returns its point inside curve_.points. The next insertion can move the
  // points, so use the reference before evaluating another size. The point is inserted only at the
  // end: a size interrupted halfway leaves no partial point behind.
  const CurvePoint& evaluate(int n, bool searched) {
    CurvePoint point;
    point.size = n;
    point.searched = searched;
    point.groupSizes = groupSizesAt(setup_.growth, groups_, n);
    const GeneralModelInputs in = setup_.marginal ? GeneralModelInputs{} : atSize(setup_.in, point.groupSizes);
    std::vector<double> truth = setup_.marginal
                                    ? trueDifferences(*setup_.marginal, setup_.model, groups_, setup_.primaryVisit)
                                    : trueDifferences(in, setup_.model, groups_);
    // Built before the next line moves truth away.
    PowerSummaryAccumulator sums(setup_.level, truth);
    CurveFits fits(setup_, in, streams_, point.groupSizes, std::move(truth), sums, point.missing, progress_);
    // 0 threads in the setup means as many as the usable cores, and at least one.
    const unsigned threads = std::max(1u, setup_.threads ? setup_.threads : usableCores());
    {
      OrderedPool<CurveJob, CurveFits> pool(fits, 1 + kJobsPerThread * threads, threads - 1, 2 * threads);
      try {
        for (long r = 1; r <= setup_.replicates; ++r) {
          // Asked before each replicate, so a stop takes effect within a size and not only between
          // sizes.
          throwIfInterrupted();
          // The number is all a job needs; work derives the rest from it.
          pool.fill().replicate = static_cast<int>(r);
          pool.submit();
        }
      } catch (...) {
        pool.finishAfter(std::current_exception());
      }
      pool.finish();
    }
    point.summary = sums.summary();
    point.summary.analysis = {setup_.model, setup_.rule, setup_.robust, setup_.structure};
    point.summary.shiftModel = !setup_.marginal && in.formula == Formula::NoMixedTerms;
    // The global test is the summary with group 0. With two groups the single comparison is itself
    // the global one, so it serves where there is no group 0.
    for (const ComparisonSummary& c : point.summary.comparisons)
      if (c.group == 0 || groups_ == 2) point.global = c;
    // The design's information, once: the sizes only scale it.
    if (!closedFormDesign_)
      closedFormDesign_.emplace(setup_.marginal ? ClosedFormDesign::of(*setup_.marginal, groups_, setup_.model,
                                                                       setup_.primaryVisit, setup_.structure)
                                                : ClosedFormDesign::of(in, groups_, setup_.model));
    if (const auto closed = *closedFormDesign_
                                ? (*closedFormDesign_)->power(point.groupSizes, setup_.rule, setup_.level)
                                : std::nullopt) {
      point.closedForm = closed->comparisons;
      point.closedFormGlobal = closed->global;
    }
    // Searched sizes arrive out of order, for example 30 after 60, so each goes in before the
    // first point that is not smaller. The report counts on this order.
    auto& points = curve_.points;
    const auto at =
        std::lower_bound(points.begin(), points.end(), n, [](const CurvePoint& p, int size) { return p.size < size; });
    return *points.insert(at, std::move(point));
  }

  const CurveSetup& setup_;
  // The outer optional tells whether the closed form was tried, the inner one whether the design
  // has one, so a design without it is not tried again at every size.
  std::optional<std::optional<ClosedFormDesign>> closedFormDesign_;
  const CurveStreams streams_;
  PowerCurve& curve_;
  const int groups_;
  CurveProgress progress_;
};

}  // namespace

const CurvePoint* PowerCurve::at(int size) const {
  for (const CurvePoint& p : points)
    if (p.size == size) return &p;
  return nullptr;
}

// A size with no counted fit does not reach the target, whatever its power holds; a power equal to
// the target does.
bool reaches(const ComparisonSummary& test, double target) { return test.tested > 0 && test.power >= target; }

bool anythingFitted(const PowerCurve& curve) {
  for (const CurvePoint& p : curve.points)
    for (const ComparisonSummary& c : p.summary.comparisons)
      if (c.tested > 0) return true;
  return false;
}

namespace {

void checkMarginalCurveDesign(const CurveSetup& setup) {
  const MarginalInputs& in = *setup.marginal;
  in.check();
  if (in.replicates.get() < 1)
    failInField(u"txtNumReplicas", ErrorKind::InvalidArgument,
                u"la curva de potencia necesita al menos una réplica por tamaño (txtNumReplicas)");
  checkPrimaryVisit(in, setup.model, setup.primaryVisit);
  // Only the failure matters here: a size that cannot be shared out among the groups is reported
  // before any replicate is made.
  for (int n : setup.sizes) (void)groupSizesAt(setup.growth, in.groups.get(), n);
}

}  // namespace

// Most values read here are dropped: each get() is there so that an unreadable field fails now and
// not inside a worker thread. The order of the reads decides which field is reported when several
// are wrong.
void checkCurveDesign(const CurveSetup& setup) {
  if (setup.marginal) return checkMarginalCurveDesign(setup);
  const GeneralModelInputs& in = setup.in;
  (void)in.replicates.get();
  (void)in.dispersion.get();
  for (int e = 0; e < 2; ++e) {
    (void)in.effectMean[e].get();
    (void)in.effectSd[e].get();
  }
  (void)in.visitSlope.get();
  const int groups = in.groups.get();
  if (groups < 2)
    failInField(u"txtNumGrupos", ErrorKind::InvalidArgument,
                u"la curva de potencia compara grupos: necesita al menos 2 (txtNumGrupos)");
  for (int g = 1; g <= groups; ++g) {
    // Must come before the row is used as an index on the next line.
    checkTreatmentRow(g);
    (void)in.treatmentSlopes[g - 1].get();
  }
  if (in.replicateCount.get() < 1)
    failInField(u"txtNumReplicas", ErrorKind::InvalidArgument,
                u"la curva de potencia necesita al menos una réplica por tamaño (txtNumReplicas)");
  (void)in.replicateSd.get();
  const int visits = in.visits.get();
  // Both limits are checked before the loops below use the visits as indexes.
  if (visits > kVisitRows) failTooManyVisits();
  if (visits < 1)
    failInField(u"txtNumVisitas", ErrorKind::InvalidArgument,
                u"la curva de potencia necesita al menos una visita (txtNumVisitas)");
  (void)in.mu.get();
  // Fields are read only for the formulas that use them, so an unused one left unreadable does not
  // stop the curve.
  if (in.formula != Formula::MixedGeneric) {
    (void)in.errorMean.get();
    (void)in.errorSd.get();
  }
  for (int v = 1; v <= visits; ++v) {
    (void)in.times[v - 1].get();
    if (in.formula == Formula::NoMixedTerms) (void)in.correlations[v - 1].get();
  }
  if (in.formula == Formula::NoMixedTerms)
    for (int g = 1; g <= groups; ++g) (void)in.shifts[g - 1].get();
  // The dropout's mechanism, and the rate of every line, as the lines read them.
  in.dropout.checkOutcome();
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= visits; ++v) {
      // Each line gets a fresh course, so that no earlier dropout carries over to it; the value 0
      // and the draw 0.5 do not matter, as the outcome is dropped.
      DropoutRule::Course course;
      (void)in.dropout.dropped(course, {g, v, 0.0f}, 0.5);
    }
  (void)trueDifferences(in, setup.model, groups);
  // The dispersion matrix as the generator takes it.
  JacobiGeneratorFactory unused(0);
  // Building the source is the check; nothing is drawn from it.
  PatientEffectsSource check(in, unused);
  for (int n : setup.sizes) (void)groupSizesAt(setup.growth, groups, n);
}

void drawPowerCurve(const CurveSetup& setup, RunProgress* progress, PowerCurve& curve) {
  // Emptied before the drawing binds references to its fields, then filled in place, so the sizes
  // finished before an exception stay with the caller.
  curve = PowerCurve{};
  CurveDrawing(setup, progress, curve).draw();
}

}  // namespace simensayo
