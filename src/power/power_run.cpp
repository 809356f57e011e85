#include "power/power_run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "analysis/analyses.h"
#include "analysis/replicate_collector.h"
#include "common/cores.h"
#include "common/ordered_pool.h"
#include "common/output_file.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "common/run_files.h"
#include "design/design_file.h"
#include "effects/replicate_streams.h"
#include "general_model/formulas.h"
#include "general_model/run.h"
#include "general_model/walk.h"
#include "numerics/number_text.h"
#include "numerics/tolerant_reading.h"
#include "power/study_analysis.h"

namespace simensayo {
namespace {

// What may wait between the run and the fits: a few replicates per thread,
// and never more than about this many bytes of observations; fits done out
// of order wait for their turn with their rows only, many per thread.
constexpr size_t kQueueBytes = 32u << 20;
constexpr size_t kJobsPerThread = 4;
constexpr size_t kDonePerThread = 64;

// What one replicate in flight takes: its lines as the run made them, then
// on the fitting thread its patients with room for every visit (and the
// index that finds them), which the fit's own sums do not exceed.
size_t replicateBytes(const GeneralModelInputs& in) {
  return replicateBytesOf(in.linesPerReplicate(), replicatePatients(in));
}

struct FitJob {
  int replicate = 0;
  std::vector<DataLine> lines;  // the replicate's, as the run made them
  std::vector<PowerResultRow> rows;
  bool fitted = false;
};

// The fits' stages (common/ordered_pool.h): each replicate fitted on a
// thread of its own, its rows written in replicate order and summed.
class Fits {
 public:
  // missingTime: raises the failure of a visit's time that cannot be read.
  // truth: each comparison's true difference, for its rows.
  Fits(int groups, std::span<const double> times, std::function<void(int)> missingTime, AnalysisChoice analysis,
       int visit, std::vector<double> truth, int primaryVisit, TextFile& results, RunProgress* progress, long expected,
       PowerRunOutcome& outcome, bool keepEstimates)
      : groups_(groups),
        times_(times.begin(), times.end()),
        missingTime_(std::move(missingTime)),
        analysis_(analysis),
        visit_(visit),
        truth_(std::move(truth)),
        primaryVisit_(primaryVisit),
        results_(results),
        progress_(progress),
        expected_(expected),
        outcome_(outcome),
        keepEstimates_(keepEstimates) {}

  void allocate(FitJob&) {}
  void prepare(FitJob&) {}
  // The replicate's patients are made on the fitting thread, which alone
  // owns (and frees) what they take.
  void work(FitJob& job) {
    ReplicateBuilder patients(times_, missingTime_);
    patients.add(job.lines);
    std::vector<DataLine>().swap(job.lines);  // a fit done waits for its turn with its rows only
    job.rows = powerResultRows(job.replicate, analyseReplicate(patients.take(), groups_, analysis_, visit_), analysis_,
                               truth_, primaryVisit_);
    job.fitted = true;
  }
  // A replicate's rows are one record of the results file: a disk that
  // fills up leaves whole replicates.
  void deliver(FitJob& job) {
    if (!job.fitted) return;
    std::string text;
    for (const PowerResultRow& r : job.rows) text += powerResultLine(r);
    results_.writeBytes(text.data(), text.size());
    results_.markRecordEnd();
    for (const PowerResultRow& r : job.rows) {
      outcome_.summary->add(r);
      const bool converged = r.status != FitStatus::NotConverged;
      if (keepEstimates_ && converged && std::isfinite(r.estimate)) outcome_.estimates[r.group].push_back(r.estimate);
      if (!converged && outcome_.firstFailure.empty()) outcome_.firstFailure = r.reason;
    }
    ++fitted_;
    outcome_.replicatesFitted = fitted_;
    if (progress_) progress_->advanced(ProgressUnit::Replicates, fitted_, expected_);
  }
  void clear(FitJob& job) {
    job.lines.clear();
    job.rows.clear();
    job.fitted = false;
  }

 private:
  const int groups_;
  const std::vector<double> times_;
  const std::function<void(int)> missingTime_;
  const AnalysisChoice analysis_;
  const int visit_;
  const std::vector<double> truth_;
  const int primaryVisit_;
  TextFile& results_;
  RunProgress* const progress_;
  const long expected_;
  // Whoever delivers (one thread at a time).
  PowerRunOutcome& outcome_;
  const bool keepEstimates_;
  long fitted_ = 0;
};

// The replicates the run writes: its count, or its range's share of it;
// 0 when the count cannot be read (the run fails on it).
long replicatesOfTheRun(const GeneralModelInputs& in, const ReplicateStreams* range) {
  return in.replicateCount.ok() ? replicatesInRange(in.replicateCount.get(), range) : 0;
}

// What the study cannot do whatever the draws: compare with one group, fit
// a group without patients, or fit no replicate at all. A count the run
// cannot read is the run's failure, where it reads it.
void checkStudy(const GeneralModelInputs& in, const ReplicateStreams* range) {
  const int16_t groups = in.groups.get();  // the run has read it
  if (groups < 2)
    failInField(u"txtNumGrupos", ErrorKind::InvalidArgument,
                u"un estudio de potencia compara los grupos con el grupo 1 y hay un solo grupo (txtNumGrupos)");
  for (int g = 1; g <= groups; ++g) {
    const Reading<int16_t>& patients = in.patients[g - 1];
    if (!patients.ok() || patients.get() >= 1) continue;
    // The field the group's count was read from (txtNumCasos or its own).
    const TextView control = patients.fields().size() == 1 ? TextView(patients.fields()[0].control) : TextView();
    failInField(control, ErrorKind::InvalidArgument,
                u"el grupo " + counterText(g) + u" no tiene pacientes: el estudio no puede estimar su pendiente");
  }
  if (in.replicateCount.ok()) checkReplicatesInRange(in.replicateCount.get(), range);
}

}  // namespace

size_t replicateBytesOf(int64_t linesPerReplicate, int64_t patientsPerReplicate) {
  const int64_t lines = std::max<int64_t>(linesPerReplicate, 1);
  const int64_t patients = std::max<int64_t>(patientsPerReplicate, 1);
  constexpr size_t kPatient = sizeof(PatientSeries) + kVisitRows * sizeof(Observation) + 96;
  return static_cast<size_t>(lines) * sizeof(DataLine) + static_cast<size_t>(patients) * kPatient;
}

long replicatesInRange(int32_t count, const ReplicateStreams* range) {
  long expected = count;
  if (range) expected = std::min<long>(expected, range->range().last) - range->range().first + 1;
  return std::max(0L, expected);
}

void checkReplicatesInRange(int32_t count, const ReplicateStreams* range) {
  if (replicatesInRange(count, range) > 0) return;
  if (count < 1 || !range)
    failInField(
        u"txtNumReplicas", ErrorKind::InvalidArgument,
        u"el estudio no tiene réplicas que ajustar: txtNumReplicas se lee como " + fromUtf8(std::to_string(count)));
  fail(ErrorKind::InvalidArgument, u"las réplicas " + fromUtf8(std::to_string(range->range().first)) + u"-" +
                                       fromUtf8(std::to_string(range->range().last)) +
                                       u" de --replicas quedan después de la última del estudio (txtNumReplicas = " +
                                       fromUtf8(std::to_string(count)) + u")");
}

namespace {

// The study, watching the run's lines: it takes the results file (and the
// design beside it) with the run's files, collects each replicate's
// observations, and hands each whole replicate to the fits.
class PowerStudy final : public LineObserver {
 public:
  PowerStudy(const StudyDesign& in, const PowerRunOptions& options, RunProgress* progress,
             const ReplicateStreams* replicates, PowerRunOutcome& outcome)
      : in_(in), options_(options), progress_(progress), replicates_(replicates), outcome_(outcome) {
    for (int v = 1; v <= kVisitRows; ++v) times_.push_back(in.timeOrNaN(v));
  }

  // The run has read its counts: the study has something to fit.
  void check() override { in_.check(options_.analysis, replicates_); }
  // The run has taken its data file: the study takes its own files.
  void takeFiles(RunFiles& files) override {
    if (results_) fail(ErrorKind::InvalidArgument, u"la simulación ha abierto su fichero de datos dos veces");
    results_.emplace(files.take(options_.resultsPath, u"txtResultados"));
    if (options_.designBeside)
      files.takeWhole(designPathBeside(options_.resultsPath), u"txtResultados", u"el diseño junto a txtResultados",
                      options_.designBeside());
  }

  // The run writes its header: so does the study, and its fitting threads
  // are made ready.
  void start() override {
    const std::string header = powerResultsHeaderLine();
    results_->writeBytes(header.data(), header.size());
    results_->markRecordEnd();
    const long expected = in_.replicatesOfTheRun(replicates_);
    expected_ = expected;
    // A visit whose time cannot be read fails where its first value is fitted.
    std::vector<double> truth;
    try {
      truth = in_.truth(options_.analysis.model);
    } catch (const RunError&) {
      // The run fails on the same texts; its rows, if any, carry no truth.
    }
    outcome_.summary.emplace(options_.level, truth);
    // The replicates in flight: the one being filled, those waiting for a
    // thread and those being fitted, within the bytes allowed. Two may wait,
    // so that the run hands a replicate over without fitting it itself (a
    // caller that waits for room works meanwhile) while the lines go on;
    // with room for fewer than four, the one being filled is fitted as soon
    // as it is whole, on the run's thread.
    const size_t bytes = in_.replicateBytes();
    const size_t held = std::max<size_t>(options_.replicateBytes / bytes, 1);
    const unsigned cores = options_.fittingThreads ? options_.fittingThreads : usableCores();
    const unsigned threads = held < 4 ? 0 : static_cast<unsigned>(std::min<size_t>(cores, held - 3));
    const size_t waiting =
        threads == 0 ? 1
                     : std::clamp<size_t>(kQueueBytes / bytes, 2,
                                          std::max<size_t>(2, std::min(kJobsPerThread * threads, held - 1 - threads)));
    fits_ = std::make_unique<Fits>(
        in_.groups(), times_, [this](int visit) { in_.checkTime(visit); }, options_.analysis, options_.comparedVisit,
        std::move(truth), in_.primaryVisit(options_.analysis.model), *results_, progress_, expected, outcome_,
        options_.keepEstimates);
    pool_.emplace(*fits_, 1 + waiting + kDonePerThread * std::max(threads, 1u), threads, waiting);
    linesPerReplicate_ = static_cast<size_t>(std::max<int64_t>(in_.linesPerReplicate(), 0));
  }

  // The replicate's lines gather in the job that will fit it, which goes
  // out only once the replicate has ended (a replicate the run did not
  // finish is not fitted).
  void lines(std::span<const DataLine> lines) override {
    FitJob& job = pool_->current();
    if (job.lines.empty()) job.lines.reserve(linesPerReplicate_);
    job.lines.insert(job.lines.end(), lines.begin(), lines.end());
  }
  void replicateEnded(int replicate) override {
    pool_->fill().replicate = replicate;
    pool_->submit();
  }

  // The run ended: waits for the fits; throws a failure of a fit or of the
  // results file.
  void end() {
    if (!pool_) return;
    std::exception_ptr failure;
    try {
      pool_->finish();
    } catch (...) {
      failure = std::current_exception();
    }
    outcome_.started = true;
    outcome_.replicatesExpected = expected_;
    try {
      results_->close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  const StudyDesign& in_;
  const PowerRunOptions& options_;
  RunProgress* const progress_;
  const ReplicateStreams* const replicates_;  // set when the run writes a range of replicates
  PowerRunOutcome& outcome_;
  std::vector<double> times_;
  std::optional<TextFile> results_;
  std::unique_ptr<Fits> fits_;
  std::optional<OrderedPool<FitJob, Fits>> pool_;
  size_t linesPerReplicate_ = 0;
  long expected_ = 0;
};

// A study that ended with no fit to count fails, saying why.
void checkSomethingFitted(const PowerRunOutcome& outcome) {
  const PowerSummary summary = outcome.summary->summary();
  for (const ComparisonSummary& c : summary.comparisons)
    if (c.tested > 0) return;
  fail(ErrorKind::InvalidArgument,
       u"no se ha podido ajustar ninguna de las " + fromUtf8(std::to_string(outcome.replicatesFitted)) + u" réplicas" +
           (outcome.firstFailure.empty() ? Text() : u" (" + fromUtf8(outcome.firstFailure) + u")"));
}

}  // namespace

bool simulatePower(const StudyDesign& design, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome) {
  const ReplicateStreams* streams = design.streams(env);
  PowerStudy study(design, options, env.progress, streams, outcome);
  // The run's own progress is its lines; the study's, the replicates fitted.
  RunEnvironment run = env;
  run.progress = nullptr;
  RunOutputs outputs;
  outputs.dataFile = options.writeDataFile;
  outputs.observers.push_back(&study);
  outputs.observers.insert(outputs.observers.end(), options.observers.begin(), options.observers.end());
  // The fits take the cores: the lines come fast enough from two helpers.
  outputs.lineHelpers = 2;
  const bool ran = design.run(run, outputs);
  if (!ran) {
    // The run has shown its failure; the rows of its whole replicates stay.
    // A failure of the results file of its own (the same full disk) is
    // shown too, so that both files are named.
    std::exception_ptr results;
    try {
      study.end();
    } catch (const RunError& e) {
      if (e.kind() != ErrorKind::Interrupted) results = std::current_exception();
    } catch (...) {
    }
    if (results) runTrapped(env.screen, [&] { std::rethrow_exception(results); });
    return false;
  }
  return runTrapped(env.screen, [&] {
    study.end();
    checkSomethingFitted(outcome);
  });
}

namespace {

// The general model's design as a study sees it.
class GeneralStudyDesign final : public StudyDesign {
 public:
  explicit GeneralStudyDesign(const GeneralModelInputs& in) : in_(in) {}
  void check(const AnalysisChoice& analysis, const ReplicateStreams* range) const override {
    checkStudy(in_, range);
    checkRobustChoice(analysis);
    in_.checkEveryReplicateFits(analysisModel(analysis.model).means.lineInTime, true);
  }
  long replicatesOfTheRun(const ReplicateStreams* range) const override {
    return simensayo::replicatesOfTheRun(in_, range);
  }
  int groups() const override { return in_.groups.get(); }
  double timeOrNaN(int visit) const override { return in_.timeOrNaN(visit); }
  void checkTime(int visit) const override { (void)in_.times[visit - 1].get(); }
  std::vector<double> truth(AnalysisModel model) const override {
    return trueDifferences(in_, model, in_.groups.get());
  }
  int primaryVisit(AnalysisModel model) const override { return simensayo::primaryVisit(in_, model); }
  size_t replicateBytes() const override { return simensayo::replicateBytes(in_); }
  int64_t linesPerReplicate() const override { return in_.linesPerReplicate(); }
  ReplicateStreams* streams(const RunEnvironment& env) const override {
    return in_.independentPatients ? env.replicates : nullptr;
  }
  bool run(RunEnvironment& env, const RunOutputs& outputs) const override {
    return simulateGeneralModel(in_, env, outputs);
  }

 private:
  const GeneralModelInputs& in_;
};

}  // namespace

bool simulatePower(const GeneralModelInputs& in, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome) {
  return simulatePower(GeneralStudyDesign(in), options, env, outcome);
}

bool simulatePower(const ParametrosModelGeneral& p, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome) {
  return simulatePower(readGeneralModelInputs(p, env.regional), options, env, outcome);
}

void forceIndependentPatients(WindowState& window) {
  // THE place where the power run forces independent patients.
  constexpr char16_t kIndependentPatients[] = u"chkEfectosIndependientes";
  if (window.has(kIndependentPatients)) window.setState(kIndependentPatients, 1);
}

}  // namespace simensayo
