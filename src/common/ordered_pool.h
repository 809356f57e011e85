#pragma once
// Work handed over in order, done out of order on worker threads, and
// delivered in the order it was handed over: a run's blocks of lines (made
// on many threads, written to the file in line order) and a power study's
// replicates (fitted on many threads, their rows written in replicate order)
// both go through one.
//
// The caller fills one job at a time (fill()) and hands it over (submit());
// each job is then worked on by one thread, and delivered by whichever
// thread finds it next in order and done, so that deliveries never overlap
// and keep the order of submission. The caller works and delivers too while
// it waits for room, and at the end; with no workers it does everything.
//
// The stages, as members of Stages (the pool keeps a reference):
//   void allocate(Job&)  the room of a job; may throw (out of memory). Job 0
//                        gets it at once, the others at the first submit(),
//                        before anything is handed over, so that out of
//                        memory is thrown while no other thread can see a job.
//   void prepare(Job&)   on the caller's thread, in order, just before the
//                        job is handed over; must not throw.
//   void work(Job&)      on one thread, out of order; may throw: what it
//                        made before is still delivered, then its failure
//                        ends the pool.
//   void deliver(Job&)   in order, one at a time, for every filled job (one
//                        whose work failed included); may throw, which ends
//                        the pool.
//   void clear(Job&)     after delivery, before the job is filled again.
//
// Failures: the first failure in job order (a job's work or delivery, or the
// caller's own given to finishAfter) ends the pool there: every job before
// it is delivered, none after it, and the caller gets it from submit() or
// finish().

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace simensayo {

// The stages above, as the pool calls them.
template <class Stages, class Job>
concept PoolStages = requires(Stages& stages, Job& job) {
  stages.allocate(job);
  stages.prepare(job);
  stages.work(job);
  stages.deliver(job);
  stages.clear(job);
};

template <class Job, class Stages>
requires PoolStages<Stages, Job>
class OrderedPool {
 public:
  // slots: how many jobs may be on their way at once (at least 1); workers:
  // threads to start at the first submit() (0: none); waiting: how many
  // jobs may wait for a thread at once (0: as many as the slots hold), so
  // that jobs done out of order can wait for their turn in slots of their
  // own without more jobs queuing.
  OrderedPool(Stages& stages, size_t slots, unsigned workers, size_t waiting = 0)
      : stages_(stages),
        wantedWorkers_(workers),
        slots_(slots < 1 ? 1 : slots),
        waiting_(waiting == 0 ? slots_.size() : waiting) {
    current_ = &slots_[0];
    stages_.allocate(current_->job);
    current_->allocated = true;
    current_->state = State::Filling;  // no other thread yet
  }
  ~OrderedPool() { stopWorkers(); }

  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // The job being filled (the caller's alone); from this call on it counts
  // as filled and goes out at the next submit() or at the end.
  Job& fill() {
    current_->filled = true;
    return current_->job;
  }
  // The job being filled, without marking it.
  Job& current() { return current_->job; }

  // Hands the job being filled over; the next one is then the one to fill.
  // Waits, working and delivering meanwhile, while the next slot is in use.
  // Throws the pool's failure, or out of memory from allocate() at the first
  // call (nothing has been handed over then).
  void submit() {
    if (!started_) allocateAll();
    stages_.prepare(current_->job);
    if (!started_) startWorkers();  // before the lock: the threads take it
    std::unique_lock lock(mutex_);
    rethrowFailure(lock);
    current_->state = State::Ready;
    ++handed_;
    work_.notify_one();
    Slot& next = slots_[handed_ % slots_.size()];
    while (next.state != State::Free || handed_ - nextClaim_ >= waiting_) {
      rethrowFailure(lock);
      if (!helpOut(lock)) changed_.wait(lock);
    }
    next.state = State::Filling;
    current_ = &next;
  }

  // Every job filled goes out; the first failure is rethrown.
  void finish() { drain(nullptr); }

  // The caller failed after what it filled so far: that goes out (up to an
  // earlier failure of its own), then the first failure is rethrown.
  [[noreturn]] void finishAfter(std::exception_ptr error) {
    drain(error);
    std::rethrow_exception(error);  // not reached: drain rethrows
  }

 private:
  // Who owns a slot in each state (a slot moves only in this order, and
  // every move is made under mutex_):
  //   Free        nobody: waits to be filled (the caller takes it)
  //   Filling     the caller, without the lock
  //   Ready       nobody: prepared and handed over, waits for a thread
  //   Working     the one thread that claimed it, without the lock
  //   Done        nobody: waits for its turn to be delivered
  //   Delivering  the one thread delivering (delivering_ is set), without
  //               the lock; it then clears the job and frees the slot
  enum class State { Free, Filling, Ready, Working, Done, Delivering };
  struct Slot {
    Job job{};
    bool allocated = false;
    bool filled = false;       // the caller put something in
    std::exception_ptr error;  // of its work
    std::exception_ptr after;  // the caller's failure after its content
    State state = State::Free;
  };

  // At the first submit(), before the job is prepared: every slot's room and
  // the threads' places. Nothing has been handed over if it throws.
  void allocateAll() {
    for (Slot& s : slots_)
      if (!s.allocated) {
        stages_.allocate(s.job);
        s.allocated = true;
      }
    workers_.reserve(wantedWorkers_);
  }

  // A thread that cannot start (no thread or no memory left) leaves fewer
  // workers, or none: the caller then does their part.
  void startWorkers() {
    started_ = true;
    try {
      for (unsigned i = 0; i < wantedWorkers_; ++i) workers_.emplace_back([this] { workerLoop(); });
    } catch (...) {
    }
  }

  void workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stop_ || (!failure_ && nextClaim_ < handed_); });
      if (stop_) return;
      workNext(lock);
    }
  }

  // Under the lock: works the next ready job without the lock, then
  // delivers what is due.
  void workNext(std::unique_lock<std::mutex>& lock) {
    Slot& s = slots_[nextClaim_++ % slots_.size()];
    s.state = State::Working;
    if (waiting_ < slots_.size()) changed_.notify_one();  // room to hand over another
    lock.unlock();
    if (s.filled) {
      try {
        stages_.work(s.job);
      } catch (...) {
        s.error = std::current_exception();
      }
    }
    lock.lock();
    s.state = State::Done;
    deliverDue(lock);
  }

  // Under the lock: delivers, in order, every job that is done and next,
  // unless another thread is delivering (it takes them then) or the pool
  // has failed.
  void deliverDue(std::unique_lock<std::mutex>& lock) {
    while (!delivering_ && !failure_ && delivered_ < handed_) {
      Slot& s = slots_[delivered_ % slots_.size()];
      if (s.state != State::Done) return;
      delivering_ = true;
      s.state = State::Delivering;
      lock.unlock();
      std::exception_ptr failure;
      if (s.filled) {
        try {
          stages_.deliver(s.job);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      if (!failure) failure = s.error ? s.error : s.after;
      stages_.clear(s.job);
      lock.lock();
      delivering_ = false;
      s.filled = false;
      s.error = nullptr;
      s.after = nullptr;
      s.state = State::Free;
      ++delivered_;
      if (failure) failure_ = failure;
      // The caller may wait for this slot, or for the end.
      changed_.notify_one();
    }
  }

  // Under the lock, on the caller's thread: delivers what is due, or works
  // the next ready job. Returns whether it did anything.
  bool helpOut(std::unique_lock<std::mutex>& lock) {
    const size_t before = delivered_;
    deliverDue(lock);
    if (delivered_ != before) return true;
    if (!failure_ && nextClaim_ < handed_) {
      workNext(lock);
      return true;
    }
    return false;
  }

  // Under the lock: the pool's failure, rethrown here once the workers have
  // stopped.
  void rethrowFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    finished_ = true;
    std::exception_ptr failure = failure_;
    lock.unlock();
    stopWorkers();
    std::rethrow_exception(failure);
  }

  // Hands over the job being filled (with the caller's failure, if any) and
  // waits until everything is delivered; rethrows the first failure.
  void drain(std::exception_ptr callerError) {
    if (finished_) {
      // The failure came from here (submit() rethrew it): nothing more goes out.
      if (callerError) std::rethrow_exception(callerError);
      return;
    }
    const bool hand = current_->filled || callerError;
    if (current_->filled) stages_.prepare(current_->job);
    std::unique_lock lock(mutex_);
    if (hand) {
      current_->after = callerError;
      current_->state = State::Ready;
      ++handed_;
      work_.notify_one();
    }
    while (delivered_ < handed_) {
      rethrowFailure(lock);
      if (!helpOut(lock)) changed_.wait(lock);
    }
    rethrowFailure(lock);
    finished_ = true;
    lock.unlock();
    stopWorkers();
  }

  void stopWorkers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_)
      if (t.joinable()) t.join();
    workers_.clear();
  }

  Stages& stages_;
  const unsigned wantedWorkers_;
  std::vector<Slot> slots_;
  const size_t waiting_;
  Slot* current_;  // the caller's
  std::vector<std::thread> workers_;
  bool started_ = false;

  std::mutex mutex_;                 // guards the slots' states and everything below
  std::condition_variable work_;     // workers wait for a ready job
  std::condition_variable changed_;  // the caller waits for a free slot, or for the end
  size_t handed_ = 0;                // jobs handed over (slot = number % size)
  size_t nextClaim_ = 0;             // the next job to work
  size_t delivered_ = 0;             // jobs delivered
  bool delivering_ = false;
  std::exception_ptr failure_;  // the first failure in job order
  bool stop_ = false;
  bool finished_ = false;  // everything delivered, or a failure rethrown
};

}  // namespace simensayo
