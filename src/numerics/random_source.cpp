#include "numerics/random_source.h"

#include <ctime>

namespace simensayo {

uint64_t SystemClock::ticks() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace simensayo
