#include "numerics/random_source.h"

#include <unistd.h>

#include <ctime>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace simensayo {

namespace {

uint64_t realTimeNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Two processes started in the same nanosecond still read different
// counters a moment later; within one process every reading moves on.
SystemClock::SystemClock() : base_(realTimeNanoseconds() - __rdtsc()) {}
uint64_t SystemClock::ticks() { return base_ + __rdtsc(); }
#else
SystemClock::SystemClock() : base_(0) {}
uint64_t SystemClock::ticks() { return realTimeNanoseconds(); }
#endif

uint64_t UniformSource::unseededStart(Clock& clock) {
  const uint64_t process = static_cast<uint64_t>(getpid());
  return reseeded(kStartState ^ mix(process * kGamma), clock.ticks());
}

}  // namespace simensayo
