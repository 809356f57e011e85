#pragma once
// A run's lines, made from the records its walk hands in (a patient and its
// visits, a case and its ten visits) and handed on in line order: rendered
// into the data file by its format object, and given as typed lines to the
// run's observers. Both runs (the general model's and the viral load's)
// make their lines through one of these, in one of two ways that write the
// same bytes and fail at the same line:
//
// - One by one, on the run's thread, with any random source: each record's
//   lines take their draws from the source as they are made.
// - In blocks, with the program's own source (RandomSource::replayable()):
//   the run's thread only walks, a record at a time, and per block moves the
//   source past every line's draws and reseeds in order, keeping where each
//   record's draws begin (the cheap step that must stay in order); helper
//   threads make a block's draws, values, dropouts and text (the costly
//   step) out of order; each block goes to the file and the observers in
//   order (common/ordered_pool.h). When the lines of record k fail, or the
//   walk fails after record k - 1, the file and the observers have the lines
//   before the failing one, and the first failure in line order is rethrown.
//   When the file fails, the observers still have every line made up to the
//   line (one by one) or the block (in blocks) that it failed on.
//
// The Maker knows the model:
//   using Record;                      a record, small, copied into blocks
//   static constexpr size_t kStates;   the states a record keeps (blocks)
//   static constexpr size_t kMaxLines; its lines at most
//   void prepare(const Record*, uint64_t* states, size_t count) const;
//       on the run's thread, in order, for a block: where each record's
//       draws begin; moves the program's source on. Must not throw.
//   template <class Emit> void make(const Record*, const uint64_t* states,
//       size_t count, Emit&& emit) const;
//       any thread: calls emit(const DataLine&) for each line of the
//       records, in order; may throw after the lines before the failing one.
//   template <class Emit> void makeNow(const Record&, RandomSource&,
//       Emit&& emit) const;
//       the run's thread: the record's lines, drawing from the source.
//
// The Format is a data file's format object (general_model/formats.h,
// viral_load/formats.h), or NoDataFile.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "common/ordered_pool.h"
#include "common/output_file.h"
#include "common/run_progress.h"
#include "numerics/random_source.h"
#include "stream/data_file_format.h"
#include "stream/data_line.h"
#include "stream/line_observer.h"

namespace simensayo {

// What the writer takes of a record maker (above).
template <class M>
concept LineMaker = requires(const M maker, const typename M::Record* records, const typename M::Record& record,
                             uint64_t* states, const uint64_t* made, size_t count, RandomSource& random,
                             void (*onLine)(const DataLine&)) {
  { M::kStates } -> std::convertible_to<size_t>;
  { M::kMaxLines } -> std::convertible_to<size_t>;
  { record.replicate() } -> std::convertible_to<int>;
  maker.prepare(records, states, count);
  maker.make(records, made, count, onLine);
  maker.makeNow(record, random, onLine);
};

// The format of a run that writes no data file: its lines reach only the
// observers.
struct NoDataFile {
  static constexpr size_t kLineMax = 0;
  struct Cursor {};
  char* line(char* p, Cursor&, const DataLine&) const { return p; }
};

// Where a run's lines go.
struct LineTargets {
  TextFile* file = nullptr;                  // the data file; none: no file is written
  std::span<LineObserver* const> observers;  // every line, typed, in order
  RunProgress* progress = nullptr;           // lines made of expectedLines
  int64_t expectedLines = 0;                 // 0: not known
};

template <LineMaker Maker, LineFormat Format>
class LineWriter {
 public:
  using Record = typename Maker::Record;
  // Records per block; a quarter of them when the typed lines are kept
  // for observers, so that the blocks on their way stay small.
  static constexpr size_t kBlockRecords = 1024;
  static constexpr size_t kObservedBlockRecords = kBlockRecords / 4;

  // source: the run's random source; blocks: whether to make the lines in
  // blocks (the source is then the program's own, and prepare moves it on);
  // helpers: threads for the blocks (common/cores.h).
  LineWriter(const Maker& maker, const Format& format, const LineTargets& targets, RandomSource& source, bool blocks,
             unsigned helpers)
      : maker_(maker),
        format_(format),
        targets_(targets),
        source_(source),
        keepLines_(!targets.observers.empty()),
        blockRecords_(keepLines_ ? kObservedBlockRecords : kBlockRecords) {
    if (blocks) pool_.emplace(stages_, helpers == 0 ? 1 : 2 * (helpers + 1) + 2, helpers);
  }

  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // The walk's next record.
  void add(const Record& r) {
    lastReplicate_ = r.replicate();
    if (!pool_) return makeNow(r);
    Block* b = &pool_->fill();
    if (b->count == blockRecords_) {
      pool_->submit();
      b = &pool_->fill();
    }
    b->records[b->count++] = r;
  }

  // The walk has finished replicate r: once its lines are handed on, the
  // observers are told (if it had any line).
  void endReplicate(int replicate) {
    if (lastReplicate_ != replicate) return;
    if (pool_) pool_->current().endedReplicate = replicate;
    else handOn({}, replicate);
  }

  // Every line made goes out; the first failure is rethrown.
  void finish() {
    if (pool_) pool_->finish();
    reportProgress(true);
  }

  // The walk failed after the records added so far: their lines go out (up
  // to a failure of their own, which is then the one rethrown).
  [[noreturn]] void finishAfter(std::exception_ptr error) {
    if (pool_) pool_->finishAfter(error);
    std::rethrow_exception(error);
  }

 private:
  static constexpr bool kWritesFile = Format::kLineMax > 0;

  struct Block {
    std::vector<Record> records;
    size_t count = 0;
    std::unique_ptr<uint64_t[]> states;
    std::unique_ptr<char[]> text;
    size_t textSize = 0;
    std::vector<DataLine> lines;  // kept when there are observers
    size_t lineCount = 0;
    bool complete = false;   // every record's lines were made
    int endedReplicate = 0;  // the replicate that the block's last record ends
  };
  // The pool's stages (common/ordered_pool.h), which it calls through this.
  struct Stages {
    LineWriter& writer;
    void allocate(Block& b) { writer.allocate(b); }
    void prepare(Block& b) { writer.prepare(b); }
    void work(Block& b) { writer.work(b); }
    void deliver(Block& b) { writer.deliver(b); }
    void clear(Block& b) { writer.clear(b); }
  };

  void allocate(Block& b) {
    b.records.resize(blockRecords_);
    // Left uninitialised: each block writes what it reads.
    b.states.reset(new uint64_t[blockRecords_ * Maker::kStates]);
    if (kWritesFile) b.text.reset(new char[blockRecords_ * Maker::kMaxLines * Format::kLineMax]);
    if (keepLines_) b.lines.reserve(blockRecords_ * Maker::kMaxLines);
  }
  void prepare(Block& b) { maker_.prepare(b.records.data(), b.states.get(), b.count); }
  void work(Block& b) {
    char* const start = b.text.get();
    char* out = start;
    typename Format::Cursor cursor;
    size_t n = 0;
    try {
      // Whether the lines are kept is decided once for the block.
      auto lines = [&](auto keep) {
        maker_.make(b.records.data(), b.states.get(), b.count, [&](const DataLine& l) {
          if constexpr (kWritesFile) out = format_.line(out, cursor, l);
          if constexpr (decltype(keep)::value) b.lines.push_back(l);
          ++n;
        });
      };
      if (keepLines_) lines(std::true_type{});
      else lines(std::false_type{});
      b.complete = true;
    } catch (...) {
      b.textSize = static_cast<size_t>(out - start);
      b.lineCount = n;
      throw;
    }
    b.textSize = static_cast<size_t>(out - start);
    b.lineCount = n;
  }
  // A data file that fails (a full disk, a closed pipe) still leaves the
  // block's lines to the observers, whatever reached the file; then the
  // failure ends the run.
  void deliver(Block& b) {
    std::exception_ptr fileFailure;
    if (kWritesFile && targets_.file) {
      try {
        targets_.file->writeBytes(b.text.get(), b.textSize);
      } catch (...) {
        fileFailure = std::current_exception();
      }
    }
    if (keepLines_) handOn(b.lines, b.complete ? b.endedReplicate : 0);
    linesMade_ += static_cast<int64_t>(b.lineCount);
    reportProgress(false);
    if (fileFailure) std::rethrow_exception(fileFailure);
  }
  void clear(Block& b) {
    b.count = 0;
    b.textSize = 0;
    b.lines.clear();
    b.lineCount = 0;
    b.complete = false;
    b.endedReplicate = 0;
  }

  // One by one: the record's lines go to the file as they are made; the
  // observers get them once the record is done (or has failed).
  void makeNow(const Record& r) {
    now_.clear();
    try {
      maker_.makeNow(r, source_, [&](const DataLine& l) {
        if constexpr (kWritesFile) {
          if (targets_.file) {
            char* const start = targets_.file->reserve(Format::kLineMax);
            targets_.file->commit(static_cast<size_t>(format_.line(start, cursor_, l) - start));
          }
        }
        if (keepLines_) now_.push_back(l);
        ++linesMade_;
      });
    } catch (...) {
      if (keepLines_) handOn(now_, 0);
      throw;
    }
    if (keepLines_) handOn(now_, 0);
    if (++recordsNow_ % blockRecords_ == 0) reportProgress(false);
  }

  // Lines to the observers, in order, each replicate ended where the next
  // begins; endedAfter: the replicate the lines end, or 0.
  void handOn(std::span<const DataLine> lines, int endedAfter) {
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (open_ != 0 && lines[i].replicate != open_) {
        give(lines.subspan(from, i - from));
        from = i;
        end(open_);
      }
      open_ = lines[i].replicate;
    }
    give(lines.subspan(from));
    if (endedAfter != 0 && endedAfter == open_) end(open_);
  }
  void give(std::span<const DataLine> lines) {
    if (lines.empty()) return;
    for (LineObserver* o : targets_.observers) o->lines(lines);
  }
  void end(int replicate) {
    for (LineObserver* o : targets_.observers) o->replicateEnded(replicate);
    open_ = 0;
  }

  void reportProgress(bool last) {
    if (!targets_.progress) return;
    if (!last && linesMade_ == reported_) return;
    reported_ = linesMade_;
    targets_.progress->advanced(ProgressUnit::Lines, linesMade_, std::max<int64_t>(targets_.expectedLines, 0));
  }

  const Maker& maker_;
  const Format& format_;
  const LineTargets targets_;
  RandomSource& source_;
  const bool keepLines_;
  const size_t blockRecords_;

  // The run's thread.
  int lastReplicate_ = 0;  // of the record added last
  typename Format::Cursor cursor_;
  std::vector<DataLine> now_;
  uint64_t recordsNow_ = 0;
  // Whoever delivers (one thread at a time).
  int open_ = 0;  // the replicate whose lines the observers are getting
  int64_t linesMade_ = 0, reported_ = -1;
  // Last, so that its threads stop before anything they use goes.
  Stages stages_{*this};
  std::optional<OrderedPool<Block, Stages>> pool_;
};

}  // namespace simensayo
