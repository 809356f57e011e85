#pragma once
// Data lines made in two steps, so that a second core pays for itself: the
// cheap step that must stay in order (every draw of the one random source,
// every reseed) runs on the calling thread and records each line's draws;
// the costly step (the arithmetic on the draws and the line's text) runs on
// helper threads, block by block; the texts go to the file in line order.
//
// The file ends as the one-thread loop leaves it: when the text of line k
// fails, or the calling thread fails after line k-1, the file holds lines 1 to
// k-1 and the first such failure, in line order, is rethrown.

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/output_file.h"

namespace simensayo {

// The cores this process may run on (a taskset or a container may allow
// fewer than the machine has).
inline unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// Helper threads worth starting for one run (0: the calling thread makes
// every block). Past a dozen the run's own thread, which alone orders the
// draws, is what limits a run.
inline unsigned parallelLineHelpers() {
  const unsigned cores = usableCores();
  return cores < 2 ? 0 : std::min(cores - 1, 11u);
}

// A record stands for one line or for a few (a patient's visits).
// Prepare: void (const Record* records, uint64_t* states, size_t count) fills
// the states of a block's records (statesPerRecord each) on the calling
// thread, block after block in order, just before the block is handed over:
// where each record's draws begin, as one tight loop over the block. It
// must not throw.
// Format: void (const Record* records, const uint64_t* states, size_t count,
// char*& out) writes the lines of count records (at most maxRecordBytes
// each; record i's states at states + i * statesPerRecord) at out and moves
// out past each complete line; it may throw, and the lines it completed
// before stay. A whole block at once lets it make the block's draws
// together.
//
// The helpers start at the first full block (a run of one block stays on
// the calling thread, with the room of one block). Everything else the
// lines need (every slot's room, the threads' places) is allocated at that
// first full block, before anything is handed over: out of memory is then
// thrown while no other thread can see a slot, and the lines added so far
// still go out, once, through finishAfter.
//
// With two helpers or more, a writer thread takes the finished blocks to the
// file in order, so that the calling thread, which alone makes the draws'
// order, does little else; with fewer, the calling thread writes.
template <class Record, class Prepare, class Format>
class ParallelLines {
 public:
  ParallelLines(TextFile& file, Prepare& prepare, Format& format, size_t statesPerRecord,
                size_t maxRecordBytes, size_t blockRecords, unsigned helpers)
      : file_(file), prepare_(prepare), format_(format), blockRecords_(blockRecords),
        statesPerRecord_(statesPerRecord),
        maxRecordBytes_(maxRecordBytes), wantedHelpers_(helpers),
        // Alone, this thread fills, formats and writes one block after another.
        slots_(helpers == 0 ? 1 : 2 * (helpers + 1) + 2) {
    current_ = &slots_[0];
    allocate(*current_);
    current_->state = State::Filling;  // no other thread yet
  }
  ~ParallelLines() { stopHelpers(); }

  ParallelLines(const ParallelLines&) = delete;
  ParallelLines& operator=(const ParallelLines&) = delete;

  // A new record (Prepare fills its states with its block's).
  void add(const Record& record) {
    if (current_->count == blockRecords_) handOver();
    current_->records[current_->count++] = record;
  }

  // The record added last, which the caller may still complete.
  Record& last() { return current_->records[current_->count - 1]; }

  // Every line added goes out; the first failure is rethrown.
  void finish() { drain(nullptr); }

  // The caller failed after the lines added so far: they go out (up to an
  // earlier failure of their own), then the first failure is rethrown.
  [[noreturn]] void finishAfter(std::exception_ptr error) {
    drain(error);
    std::rethrow_exception(error);  // not reached: drain rethrows
  }

 private:
  // Who owns a slot in each state (a slot moves only in this order, and
  // every move is made under mutex_):
  //   Free     nobody: waits to be filled (the calling thread takes it)
  //   Filling  the calling thread, without the lock: add() writes records
  //   Ready    nobody: prepared and handed over, waits for a formatter
  //   Working  the one thread that claimed it (a helper, or the calling
  //            thread in helpOut), without the lock: writes its text
  //   Done     nobody: waits for whoever writes (the writer thread, or the
  //            calling thread without one), which reads its text without
  //            the lock and then frees it
  // The counters below say which slot is next for each of them.
  enum class State { Free, Filling, Ready, Working, Done };
  struct Slot {
    std::vector<Record> records;
    std::unique_ptr<uint64_t[]> states;
    std::unique_ptr<char[]> text;
    size_t count = 0;
    size_t textSize = 0;
    std::exception_ptr error;  // after the block's text
    std::exception_ptr after;  // the caller's failure after the block's lines
    State state = State::Free;
  };

  // A slot's room. The first slot's is made at once; the others' at the
  // first full block: a run of one block (most runs from the windows)
  // never pays for them, nor for the threads.
  void allocate(Slot& s) {
    if (s.text) return;
    s.records.resize(blockRecords_);
    // Left uninitialised: each block writes what it reads.
    s.states.reset(new uint64_t[blockRecords_ * statesPerRecord_]);
    s.text.reset(new char[blockRecords_ * maxRecordBytes_]);
  }

  // At the first full block, before its records are prepared: the room of
  // every slot and of the threads. It may throw (out of memory); nothing
  // has been prepared or handed over then.
  void allocateAll() {
    for (Slot& s : slots_) allocate(s);
    helpers_.reserve(wantedHelpers_ + 1);
  }

  // At the first full block: the helpers, and the writer with two or more.
  // A thread that cannot start (no thread or no memory left) leaves fewer
  // helpers, or none: this thread then formats every block itself.
  void startHelpers() {
    started_ = true;
    try {
      for (unsigned i = 0; i < wantedHelpers_; ++i) helpers_.emplace_back([this] { helperLoop(); });
      if (helpers_.size() >= 2) {
        helpers_.emplace_back([this] { writerLoop(); });
        writer_ = true;
      }
    } catch (...) {
    }
  }

  // Formats a block; on a failure the text stops before the failing line.
  void format(Slot& s) {
    char* const start = s.text.get();
    char* p = start;
    try {
      format_(s.records.data(), s.states.get(), s.count, p);
    } catch (...) {
      s.error = std::current_exception();
    }
    if (!s.error) s.error = s.after;
    s.textSize = static_cast<size_t>(p - start);
  }

  void helperLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stop_ || nextClaim_ < handed_; });
      if (stop_) return;
      formatNext(lock);
      done_.notify_all();
    }
  }

  // Under the lock: formats the next ready block, without the lock.
  void formatNext(std::unique_lock<std::mutex>& lock) {
    Slot& s = slots_[nextClaim_++ % slots_.size()];
    s.state = State::Working;
    lock.unlock();
    format(s);
    lock.lock();
    s.state = State::Done;
  }

  Slot& nextToWrite() { return slots_[written_ % slots_.size()]; }
  bool nextWritable() const {
    return written_ < handed_ && slots_[written_ % slots_.size()].state == State::Done;
  }

  // Under the lock: writes the next block (done), without the lock, and
  // frees its slot. Returns the failure that ends the lines, if any: the
  // write's own, or the block's.
  std::exception_ptr writeNext(std::unique_lock<std::mutex>& lock) {
    Slot& next = nextToWrite();
    lock.unlock();
    std::exception_ptr failure;
    try {
      file_.writeBytes(next.text.get(), next.textSize);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (!failure) failure = next.error;
    next.count = 0;
    next.textSize = 0;
    next.error = nullptr;
    next.after = nullptr;
    next.state = State::Free;
    ++written_;
    return failure;
  }

  // The writer thread: every block, in order, as soon as it is done; it
  // stops at the first failure, which the calling thread then rethrows.
  void writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      done_.wait(lock, [&] { return stop_ || nextWritable(); });
      // Stopped: everything was written, or a failure ended the lines.
      if (stop_) return;
      std::exception_ptr failure = writeNext(lock);
      if (failure) failure_ = failure;
      wrote_.notify_all();
      if (failure) return;
    }
  }

  // Under the lock, without a writer thread: writes the blocks that are
  // done, in order, or formats the next ready one here. Returns whether it
  // did anything.
  bool helpOut(std::unique_lock<std::mutex>& lock) {
    if (!writer_ && nextWritable()) {
      std::exception_ptr failure = writeNext(lock);
      if (failure) {
        finished_ = true;
        lock.unlock();
        stopHelpers();
        std::rethrow_exception(failure);
      }
      return true;
    }
    if (nextClaim_ < handed_) {
      formatNext(lock);
      done_.notify_all();  // the writer may take it
      return true;
    }
    return false;
  }

  // Under the lock: the writer's failure, rethrown here.
  void rethrowWriterFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    finished_ = true;
    std::exception_ptr failure = failure_;
    lock.unlock();
    stopHelpers();
    std::rethrow_exception(failure);
  }

  // Waits, under the lock, for the writer or the helpers to move on.
  void waitForProgress(std::unique_lock<std::mutex>& lock) {
    if (writer_) wrote_.wait(lock);
    else done_.wait(lock);
  }

  // The filled block goes to the helpers; the next slot becomes the one to fill.
  // Only the throws of allocateAll (before anything is prepared) and of
  // the lines' own failures (after finished_ is set) leave it.
  void handOver() {
    if (!started_) allocateAll();
    prepare_(current_->records.data(), current_->states.get(), current_->count);
    if (!started_) startHelpers();  // before the lock: the threads take it
    std::unique_lock lock(mutex_);
    rethrowWriterFailure(lock);
    current_->state = State::Ready;
    ++handed_;
    work_.notify_one();
    Slot& next = slots_[handed_ % slots_.size()];
    while (next.state != State::Free) {
      rethrowWriterFailure(lock);
      if (!helpOut(lock)) waitForProgress(lock);
    }
    next.state = State::Filling;
    current_ = &next;
  }

  // Hands over the last block (with the caller's failure, if any) and
  // writes everything in order; rethrows the first failure.
  void drain(std::exception_ptr callerError) {
    if (finished_) {
      // The failure came from here (add() rethrew it): nothing more goes out.
      if (callerError) std::rethrow_exception(callerError);
      return;
    }
    prepare_(current_->records.data(), current_->states.get(), current_->count);
    std::unique_lock lock(mutex_);
    if (current_->count > 0 || callerError) {
      current_->after = callerError;
      current_->state = State::Ready;
      ++handed_;
      work_.notify_one();
    }
    while (written_ < handed_) {
      rethrowWriterFailure(lock);
      if (!helpOut(lock)) waitForProgress(lock);
    }
    rethrowWriterFailure(lock);
    finished_ = true;
    lock.unlock();
    stopHelpers();
  }

  void stopHelpers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    done_.notify_all();
    for (std::thread& t : helpers_)
      if (t.joinable()) t.join();
    helpers_.clear();
  }

  TextFile& file_;
  Prepare& prepare_;
  Format& format_;
  const size_t blockRecords_;
  const size_t statesPerRecord_;
  const size_t maxRecordBytes_;
  const unsigned wantedHelpers_;
  std::vector<Slot> slots_;
  Slot* current_;
  std::vector<std::thread> helpers_;  // and the writer, last
  bool started_ = false;
  bool writer_ = false;

  std::mutex mutex_;
  std::condition_variable work_, done_, wrote_;
  size_t handed_ = 0;     // blocks handed over (slot = number % size)
  size_t nextClaim_ = 0;  // the next block to format
  size_t written_ = 0;    // blocks written
  std::exception_ptr failure_;  // the writer's: the first failure in line order
  bool stop_ = false;
  bool finished_ = false;  // everything written, or a failure rethrown
};

}  // namespace simensayo
