#pragma once
// How many threads a run may use.

#ifndef _WIN32
#include <sched.h>
#endif

#include <algorithm>
#include <thread>

namespace simensayo {

// The cores this process may run on (a taskset or a container may allow
// fewer than the machine has).
inline unsigned usableCores() {
#ifndef _WIN32
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Helper threads worth starting for one run's lines (0: the run's own
// thread makes every block). Past a dozen the run's own thread, which alone
// orders the draws, is what limits a run.
inline unsigned parallelLineHelpers() {
  const unsigned cores = usableCores();
  return cores < 2 ? 0 : std::min(cores - 1, 11u);
}

}  // namespace simensayo
