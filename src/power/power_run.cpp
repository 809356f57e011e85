#include "power/power_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "analysis/data_file_reader.h"
#include "analysis/mixed_model_fit.h"
#include "common/parallel_lines.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "general_model/run.h"
#include "general_model/slopes.h"
#include "numerics/leading_number.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"
#include "effects/replicate_streams.h"
#include "power/replicate_cutter.h"

namespace simensayo {
namespace {

constexpr int kVisitRows = 10;
// What may wait between the run and the fits: a few replicates per thread,
// and never more than this many bytes of lines (one replicate always fits).
constexpr size_t kQueueBytes = 32u << 20;
constexpr size_t kJobsPerThread = 4;

// The results file's rows, whole lines only: a failed write leaves the file
// ending after the last whole row that reached it. Unlike TextFile it goes
// on writing after a request to stop the run, so that the rows of the
// replicates finished by then are kept.
class ResultsWriter {
 public:
  explicit ResultsWriter(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)) {}
  ~ResultsWriter() {
    if (!sink_) return;
    try {
      flush();
    } catch (...) {
    }
    try {
      sink_->close();
    } catch (...) {
    }
  }

  void add(std::string_view rows) {
    buffer_.append(rows);
    if (buffer_.size() >= (1u << 16)) flush();
  }

  void close() {
    std::unique_ptr<OutputSink> sink = std::move(sink_);
    try {
      flush(sink.get());
    } catch (...) {
      try {
        sink->close();
      } catch (...) {
      }
      throw;
    }
    sink->close();
  }

 private:
  void flush() { flush(sink_.get()); }
  void flush(OutputSink* sink) {
    if (failed_ || buffer_.empty()) return;
    const uint64_t before = sink->written();
    try {
      sink->write(buffer_.data(), buffer_.size());
    } catch (...) {
      failed_ = true;
      const uint64_t reached = std::min<uint64_t>(sink->written() - before, buffer_.size());
      const size_t end = std::string_view(buffer_.data(), reached).rfind("\r\n");
      const uint64_t keep = end == std::string_view::npos ? 0 : end + 2;
      if (keep != reached) sink->truncate(before + keep);
      throw;
    }
    buffer_.clear();
  }

  std::unique_ptr<OutputSink> sink_;
  std::string buffer_;
  bool failed_ = false;
};

// The replicates between the run and the results file. The run's writing
// thread hands whole replicates in (add); the fitting threads take them,
// fit them and hand the rows back; the rows are written in the order the
// replicates came.
class FittingPool {
 public:
  FittingPool(std::span<const Reading<double>> times, int groups, bool csv, unsigned threads,
              ResultsWriter& results, PowerProgress* progress, long expected)
      : times_(times.begin(), times.end()), groups_(groups), csv_(csv), results_(results),
        progress_(progress), expected_(expected), maxJobs_(kJobsPerThread * threads) {
    // A visit whose time cannot be read has none; its lines fail in the fit.
    for (size_t v = 0; v < times_.size(); ++v)
      timeValues_.push_back(times_[v].ok() ? times_[v].get() : std::numeric_limits<double>::quiet_NaN());
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
  }
  ~FittingPool() { stop(); }

  // Waits while the queue is full; throws the first failure of a fit or of
  // the results file, so that the run stops with it.
  void add(ReplicateLines&& replicate) {
    std::unique_lock lock(queueMutex_);
    roomForJob_.wait(lock, [&] {
      return failed_.load() || queue_.empty() ||
             (queue_.size() < maxJobs_ && queuedBytes_ + replicate.lines.size() <= kQueueBytes);
    });
    throwIfFailed();
    queuedBytes_ += replicate.lines.size();
    queue_.push_back(Job{nextSequence_++, std::move(replicate)});
    jobReady_.notify_one();
  }

  void throwIfFailed() {
    if (!failed_.load()) return;
    std::lock_guard lock(failureMutex_);
    std::rethrow_exception(failure_);
  }

  // No more replicates: the threads fit what is queued and end.
  void stop() {
    {
      std::lock_guard lock(queueMutex_);
      closed_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // After stop(): the rows written, in order, and how many replicates.
  std::vector<PowerResultRow>& rows() { return rows_; }
  long fitted() const { return fitted_; }

 private:
  struct Job {
    long sequence;
    ReplicateLines replicate;
  };

  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(queueMutex_);
        jobReady_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= job.replicate.lines.size();
      }
      roomForJob_.notify_one();
      if (failed_.load()) continue;
      try {
        deliver(job.sequence, fit(job.replicate));
      } catch (...) {
        setFailure(std::current_exception());
      }
    }
  }

  std::vector<PowerResultRow> fit(const ReplicateLines& replicate) const {
    ReplicateData data;
    try {
      data = csv_ ? readReplicateCsvLines(replicate.lines, replicate.firstLine, timeValues_)
                  : readReplicateLines(replicate.lines, replicate.firstLine, timeValues_);
    } catch (const DataFileError& e) {
      fail(ErrorKind::TypeMismatch, fromUtf8(e.what()));
    }
    for (const PatientSeries& patient : data)
      for (const Observation& o : patient.visits)
        if (std::isnan(o.time))
          for (const Reading<double>& t : times_) (void)t.get();  // the reading's own failure
    return powerResultRows(replicate.number, fitSlopesModel(data, groups_));
  }

  // The rows of the replicate that came sequence-th; written once every
  // replicate before it is.
  void deliver(long sequence, std::vector<PowerResultRow>&& rows) {
    std::lock_guard lock(resultsMutex_);
    waiting_.emplace(sequence, std::move(rows));
    for (auto it = waiting_.begin(); it != waiting_.end() && it->first == nextToWrite_;
         it = waiting_.erase(it)) {
      std::string text;
      for (const PowerResultRow& r : it->second) text += powerResultLine(r);
      results_.add(text);
      rows_.insert(rows_.end(), it->second.begin(), it->second.end());
      ++nextToWrite_;
      ++fitted_;
      if (progress_) progress_->fitted(fitted_, expected_);
    }
  }

  void setFailure(std::exception_ptr e) {
    {
      std::lock_guard lock(failureMutex_);
      if (!failure_) failure_ = e;
    }
    {
      // Under the queue's lock, so that a run waiting for room sees it.
      std::lock_guard lock(queueMutex_);
      failed_.store(true);
    }
    roomForJob_.notify_all();
  }

  // Set before the threads start, read only afterwards.
  const std::vector<Reading<double>> times_;
  std::vector<double> timeValues_;
  const int groups_;
  const bool csv_;  // the data file's CSV form
  ResultsWriter& results_;
  PowerProgress* const progress_;
  const long expected_;
  const size_t maxJobs_;

  std::mutex queueMutex_;  // guards queue_, queuedBytes_, nextSequence_, closed_
  std::condition_variable jobReady_, roomForJob_;
  std::deque<Job> queue_;
  size_t queuedBytes_ = 0;
  long nextSequence_ = 0;
  bool closed_ = false;

  std::mutex resultsMutex_;  // guards waiting_, nextToWrite_, rows_, fitted_ and the writer
  std::map<long, std::vector<PowerResultRow>> waiting_;
  long nextToWrite_ = 0;
  std::vector<PowerResultRow> rows_;
  long fitted_ = 0;

  std::mutex failureMutex_;  // guards failure_
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};

  std::vector<std::thread> threads_;
};

// The study behind the run's data file: made when the run opens it.
class PowerStudy {
 public:
  PowerStudy(const ParametrosModelGeneral& p, const PowerRunOptions& options,
             const ReplicateStreams* replicates)
      : p_(p), options_(options), replicates_(replicates),
        cutter_([this](ReplicateLines&& r) { pool_->add(std::move(r)); }, p.bCsv ? 1 : 2) {
    for (int v = 0; v < kVisitRows; ++v)
      times_.push_back(Reading<double>::of(elementName(u"txtVisita", static_cast<size_t>(v)),
                                           [&] { return mValorNumeric(p.sVisita[v]); }));
  }

  bool started() const { return pool_ != nullptr; }

  // The run has read its counts and is opening its data file: the results
  // file is opened, and the fitting threads start.
  void start(FileSystem& files) {
    if (pool_) fail(ErrorKind::InvalidArgument, u"la simulación ha abierto su fichero de datos dos veces");
    auto results = std::make_unique<ResultsWriter>(openTypedPath(files, options_.resultsPath, u"txtResultados"));
    results->add(powerResultsHeaderLine());
    results_ = std::move(results);
    const unsigned threads = options_.fittingThreads ? options_.fittingThreads : usableCores();
    // The run rounds the count after writing the header and fails there
    // when it cannot; the study then expects none.
    const Reading<long> count = Reading<long>::of([&] { return long{round16(leadingNumber(p_.sNumReplicas))}; });
    long expected = count.ok() ? count.get() : 0;
    // A run of a range of replicates writes only those.
    if (replicates_)
      expected = std::max(0L, std::min<long>(expected, replicates_->range().last) - replicates_->range().first + 1);
    pool_ = std::make_unique<FittingPool>(times_, groupCount(p_.sNumGrupos), p_.bCsv, threads, *results_,
                                          options_.progress, expected);
    expected_ = expected;
  }

  void feed(const char* data, size_t size) {
    pool_->throwIfFailed();
    cutter_.feed(data, size);
  }

  // The run ended: with its file complete (the last replicate is whole) or
  // not. Waits for the fits; throws a failure of a fit or of the results
  // file.
  void end(bool complete, PowerRunOutcome& outcome) {
    if (!pool_) return;
    std::exception_ptr failure;
    try {
      if (complete) cutter_.finish();
    } catch (...) {
      failure = std::current_exception();
    }
    pool_->stop();
    outcome.started = true;
    outcome.rows = std::move(pool_->rows());
    outcome.replicatesFitted = pool_->fitted();
    outcome.replicatesExpected = expected_;
    try {
      if (!failure) pool_->throwIfFailed();
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      results_->close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  const ParametrosModelGeneral& p_;
  const PowerRunOptions& options_;
  const ReplicateStreams* replicates_;  // set when the run writes a range of replicates
  std::vector<Reading<double>> times_;
  ReplicateCutter cutter_;
  std::unique_ptr<ResultsWriter> results_;
  std::unique_ptr<FittingPool> pool_;
  long expected_ = 0;
};

// The data file as the run writes it: to the real file, or nowhere, and to
// the study.
class StudySink final : public OutputSink {
 public:
  StudySink(std::unique_ptr<OutputSink> file, PowerStudy& study) : file_(std::move(file)), study_(study) {}

  void write(const char* data, size_t size) override {
    if (file_) file_->write(data, size);
    else discarded_ += size;
    study_.feed(data, size);
  }
  uint64_t written() const override { return file_ ? file_->written() : discarded_; }
  void truncate(uint64_t size) noexcept override {
    if (file_) file_->truncate(size);
  }
  void close() override {
    if (file_) file_->close();
  }

 private:
  std::unique_ptr<OutputSink> file_;
  PowerStudy& study_;
  uint64_t discarded_ = 0;
};

class StudyFiles final : public FileSystem {
 public:
  StudyFiles(FileSystem& files, PowerStudy& study, bool writeDataFile)
      : files_(files), study_(study), writeDataFile_(writeDataFile) {}

  // The data file first, as the run alone would open it; then the results
  // file.
  std::unique_ptr<OutputSink> openForOutput(TextView path) override {
    std::unique_ptr<OutputSink> file;
    if (writeDataFile_) file = files_.openForOutput(path);
    study_.start(files_);
    return std::make_unique<StudySink>(std::move(file), study_);
  }

 private:
  FileSystem& files_;
  PowerStudy& study_;
  bool writeDataFile_;
};

}  // namespace

bool mEstimarPotencia(const ParametrosModelGeneral& p, const PowerRunOptions& options,
                      RunEnvironment& env, PowerRunOutcome& outcome,
                      const std::function<bool(RunEnvironment&)>& simulate) {
  PowerStudy study(p, options, env.replicates);
  StudyFiles files(env.files, study, options.writeDataFile);
  RunEnvironment run{env.screen, env.outputs, env.random, env.generators, files, env.regional,
                     env.replicates};
  const bool ran = simulate(run);
  if (!ran) {
    // The run has shown its failure; the rows of its whole replicates stay.
    try {
      study.end(false, outcome);
    } catch (...) {
    }
    return false;
  }
  return runTrapped(env.screen, [&] { study.end(true, outcome); });
}

void forceIndependentPatients(WindowState& window) {
  // THE place where the power run forces independent patients.
  constexpr char16_t kIndependentPatients[] = u"chkEfectosIndependientes";
  if (window.has(kIndependentPatients)) window.setState(kIndependentPatients, 1);
}

bool mEstimarPotencia(const ParametrosModelGeneral& p, const PowerRunOptions& options,
                      RunEnvironment& env, PowerRunOutcome& outcome) {
  return mEstimarPotencia(p, options, env, outcome,
                          [&](RunEnvironment& run) { return mSimularModelGeneral(p, run); });
}

double significanceLevel(TextView nivel) {
  constexpr char16_t kNivel[] = u"txtNivel";
  const double level = readingField(kNivel, [&] { return mValorNumeric(nivel); });
  if (!(level > 0.0 && level < 1.0))
    failInField(kNivel, ErrorKind::InvalidArgument, u"el nivel de significación (txtNivel) debe estar entre 0 y 1");
  return level;
}

std::vector<double> trueSlopeDifferences(std::span<const Text> effectSizes, TextView timeV1,
                                         int highestGroup) {
  std::vector<double> truth;
  const FieldText time{timeV1, u"txtVisita(1)"};
  auto effect = [&](int g) {
    return slopePerVisitOneTime({effectSizes[g - 1], elementName(u"txtEffectSize", static_cast<size_t>(g - 1))}, time);
  };
  const double reference = effect(1);
  for (int g = 2; g <= highestGroup; ++g) {
    checkTreatmentRow(g);
    truth.push_back(effect(g) - reference);
  }
  return truth;
}

}  // namespace simensayo
