#pragma once
// The program's one uniform random source, and the clock its reseed reads.

#include <cstdint>

namespace simensayo {

// A reading of the time of day, in any unit; only its changes matter.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t ticks() = 0;
};

// The machine's clock: the real-time clock's nanoseconds when it is made,
// plus the processor's time-stamp counter since (a reading costs half of
// the real-time clock's, and the run's thread reads it once per line), or
// the real-time clock itself where there is no such counter.
class SystemClock final : public Clock {
 public:
  SystemClock();
  uint64_t ticks() override;

 private:
  uint64_t base_;
};

// A clock that never moves on its own: every reading gives the next value of
// a sequence that starts from a seed (the batch command's --semilla).
class SequenceClock final : public Clock {
 public:
  explicit SequenceClock(uint64_t seed) : next_(seed) {}
  uint64_t ticks() override { return next_++; }
  // The sequence goes on from `next` (a replicate's own start).
  void restart(uint64_t next) { next_ = next; }

 private:
  uint64_t next_;
};

// Calls f with the clock as its own type when it is one of the program's,
// so that a loop over many readings makes no virtual call.
template <class F>
void withConcreteClock(Clock& clock, F&& f) {
  if (auto* sequence = dynamic_cast<SequenceClock*>(&clock)) f(*sequence);
  else if (auto* system = dynamic_cast<SystemClock*>(&clock)) f(*system);
  else f(clock);
}

class UniformSource;

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform in [0, 1): 0 can occur, 1 cannot.
  virtual double draw() = 0;
  // A new state from the clock, mixed into the current one.
  virtual void reseedFromClock() = 0;
  // The program's own source, whose draws a run may make later, on other
  // threads, from the state they follow; null for any other source (the
  // tests' scripted ones), whose draws a run takes one by one, in order.
  virtual UniformSource* replayable() { return nullptr; }
};

// splitmix64: a 64-bit state, 53-bit doubles. A seeded start is fixed (the
// default one or a seed's), so until the first reseed it draws the same
// sequence every time; a process given no seed starts from unseededStart.
// A reseed mixes the clock reading into the current state through a
// bijection, so two reseeds within one tick still lead to different draws.
class UniformSource final : public RandomSource {
 public:
  static constexpr uint64_t kStartState = 0x5EED'2026'C1A5'5E55ULL;

  explicit UniformSource(Clock& clock, uint64_t start = kStartState) : clock_(&clock), state_(start) {}

  double draw() override { return toUnit(next()); }
  void reseedFromClock() override { state_ = reseeded(state_, clock_->ticks()); }
  UniformSource* replayable() override { return this; }

  // A start of its own for a process given no seed: the fixed start state
  // mixed with a clock reading and the process id, so that two processes, or
  // two sessions of the windows, never draw alike from their first draw on.
  static uint64_t unseededStart(Clock& clock);

  // The state a reseed leaves after `state` with this clock reading.
  static constexpr uint64_t reseeded(uint64_t state, uint64_t ticks) { return mix(state ^ mix(ticks + kGamma)); }

  uint64_t state() const { return state_; }
  // For a run that moves a copy of the state along many lines at once.
  void setState(uint64_t state) { state_ = state; }
  Clock& clock() const { return *clock_; }
  // Moves on as that many draws would, without making them: the draws that
  // follow a state can be made later, anywhere, by drawAfter.
  void skip(uint64_t draws) { state_ = advanced(state_, draws); }
  // The state that many draws after `state`.
  static constexpr uint64_t advanced(uint64_t state, uint64_t draws) { return state + draws * kGamma; }

  // The draw that follows `state` in the sequence (the state moves on).
  static double drawAfter(uint64_t& state) {
    state = advanced(state, 1);
    return toUnit(mix(state));
  }
  static constexpr double toUnit(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

  static constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ULL;
  static constexpr uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  uint64_t next() {
    state_ = advanced(state_, 1);
    return mix(state_);
  }

  Clock* clock_;
  uint64_t state_;
};

}  // namespace simensayo
