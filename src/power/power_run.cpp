#include "power/power_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "analysis/analyses.h"
#include "analysis/data_file_reader.h"
#include "common/cores.h"
#include "common/ordered_pool.h"
#include "common/output_file.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "effects/replicate_streams.h"
#include "general_model/run.h"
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

struct FitJob {
  int replicate = 0;
  std::vector<DataLine> lines;  // the replicate's, as the run made them
  std::vector<PowerResultRow> rows;
  bool fitted = false;
};

// The fits' stages (common/ordered_pool.h): each replicate fitted on a
// thread of its own, its rows written in replicate order.
class Fits {
 public:
  // missingTime: raises the failure of a visit's time that cannot be read.
  // truth: each comparison's true difference, for its rows.
  Fits(int groups, std::span<const double> times, std::function<void(int)> missingTime, AnalysisChoice analysis,
       std::vector<double> truth, TextFile& results, RunProgress* progress, long expected)
      : groups_(groups), times_(times.begin(), times.end()), missingTime_(std::move(missingTime)),
        analysis_(analysis), truth_(std::move(truth)), results_(results), progress_(progress),
        expected_(expected) {}

  void allocate(FitJob&) {}
  void prepare(FitJob&) {}
  // The replicate's patients are made on the fitting thread, which alone
  // owns (and frees) what they take.
  void work(FitJob& job) {
    ReplicateBuilder patients(times_, missingTime_);
    patients.add(job.lines);
    std::vector<DataLine>().swap(job.lines);  // a fit done waits for its turn with its rows only
    job.rows = powerResultRows(job.replicate, analyseReplicate(patients.take(), groups_, analysis_), analysis_,
                               truth_);
    job.fitted = true;
  }
  void deliver(FitJob& job) {
    if (!job.fitted) return;
    std::string text;
    for (const PowerResultRow& r : job.rows) text += powerResultLine(r);
    results_.writeBytes(text.data(), text.size());
    rows_.insert(rows_.end(), job.rows.begin(), job.rows.end());
    ++fitted_;
    if (progress_) progress_->advanced(ProgressUnit::Replicates, fitted_, expected_);
  }
  void clear(FitJob& job) {
    job.lines.clear();
    job.rows.clear();
    job.fitted = false;
  }

  // Once the pool has finished: the rows written, in order, and how many
  // replicates.
  std::vector<PowerResultRow>& rows() { return rows_; }
  long fitted() const { return fitted_; }

 private:
  const int groups_;
  const std::vector<double> times_;
  const std::function<void(int)> missingTime_;
  const AnalysisChoice analysis_;
  const std::vector<double> truth_;
  TextFile& results_;
  RunProgress* const progress_;
  const long expected_;
  // Whoever delivers (one thread at a time).
  std::vector<PowerResultRow> rows_;
  long fitted_ = 0;
};

// The study, watching the run's lines: it opens the results file where the
// run opens its data file, collects each replicate's observations, and
// hands each whole replicate to the fits.
class PowerStudy final : public LineObserver {
 public:
  PowerStudy(const GeneralModelInputs& in, const PowerRunOptions& options, FileSystem& files,
             RunProgress* progress, const ReplicateStreams* replicates)
      : in_(in), options_(options), files_(files), progress_(progress), replicates_(replicates) {
    for (int v = 1; v <= kVisitRows; ++v) times_.push_back(in.timeOrNaN(v));
  }

  bool started() const { return pool_.has_value(); }

  // The run has read its counts and opens its data file: the results file
  // is opened, and the fitting threads are made ready.
  void start() override {
    if (pool_) fail(ErrorKind::InvalidArgument, u"la simulación ha abierto su fichero de datos dos veces");
    results_.emplace(openTypedPath(files_, options_.resultsPath, u"txtResultados"));
    const std::string header = powerResultsHeaderLine();
    results_->writeBytes(header.data(), header.size());
    // The run rounds the count after writing the header and fails there
    // when it cannot; the study then expects none.
    long expected = in_.replicateCount.ok() ? in_.replicateCount.get() : 0;
    // A run of a range of replicates writes only those.
    if (replicates_)
      expected = std::max(0L, std::min<long>(expected, replicates_->range().last) - replicates_->range().first + 1);
    expected_ = expected;
    const unsigned threads = options_.fittingThreads ? options_.fittingThreads : usableCores();
    const int64_t lines = in_.linesPerReplicate();
    const size_t bytes = static_cast<size_t>(std::max<int64_t>(lines, 1)) * sizeof(DataLine);
    const size_t waiting = std::clamp<size_t>(kQueueBytes / bytes, 1, kJobsPerThread * threads);
    // A visit whose time cannot be read fails where its first value is fitted.
    std::vector<double> truth;
    try {
      truth = trueDifferences(in_, options_.analysis.model, in_.groups.get());
    } catch (const RunError&) {
      // The run fails on the same texts; its rows, if any, carry no truth.
    }
    fits_ = std::make_unique<Fits>(in_.groups.get(), times_, [this](int visit) { (void)in_.times[visit - 1].get(); },
                                   options_.analysis, std::move(truth), *results_, progress_, expected);
    pool_.emplace(*fits_, 1 + waiting + kDonePerThread * threads, threads, waiting);
    linesPerReplicate_ = static_cast<size_t>(std::max<int64_t>(lines, 0));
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
  void end(PowerRunOutcome& outcome) {
    if (!pool_) return;
    std::exception_ptr failure;
    try {
      pool_->finish();
    } catch (...) {
      failure = std::current_exception();
    }
    outcome.started = true;
    outcome.rows = std::move(fits_->rows());
    outcome.replicatesFitted = fits_->fitted();
    outcome.replicatesExpected = expected_;
    try {
      results_->close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  const GeneralModelInputs& in_;
  const PowerRunOptions& options_;
  FileSystem& files_;
  RunProgress* const progress_;
  const ReplicateStreams* const replicates_;  // set when the run writes a range of replicates
  std::vector<double> times_;
  std::optional<TextFile> results_;
  std::unique_ptr<Fits> fits_;
  std::optional<OrderedPool<FitJob, Fits>> pool_;
  size_t linesPerReplicate_ = 0;
  long expected_ = 0;
};

}  // namespace

bool simulatePower(const GeneralModelInputs& in, const PowerRunOptions& options, RunEnvironment& env,
                   PowerRunOutcome& outcome) {
  const ReplicateStreams* streams = in.independentPatients ? env.replicates : nullptr;
  PowerStudy study(in, options, env.files, env.progress, streams);
  // The run's own progress is its lines; the study's, the replicates fitted.
  RunEnvironment run = env;
  run.progress = nullptr;
  RunOutputs outputs;
  outputs.dataFile = options.writeDataFile;
  outputs.observers.push_back(&study);
  outputs.observers.insert(outputs.observers.end(), options.observers.begin(), options.observers.end());
  // The fits take the cores: the lines come fast enough from two helpers.
  outputs.lineHelpers = 2;
  const bool ran = simulateGeneralModel(in, run, outputs);
  if (!ran) {
    // The run has shown its failure; the rows of its whole replicates stay.
    try {
      study.end(outcome);
    } catch (...) {
    }
    return false;
  }
  return runTrapped(env.screen, [&] { study.end(outcome); });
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

double significanceLevel(TextView nivel) {
  constexpr char16_t kNivel[] = u"txtNivel";
  double level = 0;
  try {
    level = readingField(kNivel, [&] { return mValorNumeric(nivel); });
  } catch (RunError& e) {
    failInField(kNivel, e.kind(), u"el nivel de significación (txtNivel) '" + Text(nivel) + u"' no se puede leer");
  }
  // A text with no number at its start reads as 0: say what it is.
  size_t first = 0;
  while (first < nivel.size() && (nivel[first] == u' ' || nivel[first] == u'\t')) ++first;
  if (first < nivel.size() && (nivel[first] == u'+' || nivel[first] == u'-')) ++first;
  if (first < nivel.size() && (nivel[first] == u',' || nivel[first] == u'.')) ++first;
  const bool startsANumber = first < nivel.size() && nivel[first] >= u'0' && nivel[first] <= u'9';
  if (level == 0.0 && !startsANumber)
    failInField(kNivel, ErrorKind::TypeMismatch,
                u"el nivel de significación (txtNivel) no es un número: '" + Text(nivel) + u"'");
  if (!(level > 0.0 && level < 1.0)) {
    // What was read, where it is not what was typed ("0.05" is 5).
    const Text read = regionalText(level, RegionalSettings::withDecimal(u','));
    failInField(kNivel, ErrorKind::InvalidArgument,
                u"el nivel de significación (txtNivel) debe estar entre 0 y 1" +
                    (read == nivel ? Text() : u": '" + Text(nivel) + u"' se lee como " + read));
  }
  return level;
}

}  // namespace simensayo
