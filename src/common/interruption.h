#pragma once
// A request from outside the run to stop it (the batch command's Ctrl-C or
// SIGTERM). The request only sets a flag, so that it is safe from a signal
// handler; the run notices it at its next line of output and stops there
// through its trap, which closes the data file with the lines written so far.

#include <atomic>

namespace simensayo {

namespace detail {
inline std::atomic<int> interruption{0};
// Lock-free, so that a signal handler may store to it.
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace detail

// Async-signal-safe. cause is what asked (the signal number); 0 withdraws.
inline void requestInterruption(int cause) noexcept { detail::interruption.store(cause, std::memory_order_relaxed); }

// The cause of a pending request, 0 when there is none.
inline int interruptionCause() noexcept { return detail::interruption.load(std::memory_order_relaxed); }

// Throws RunError(Interrupted) when a request is pending. One relaxed load:
// cheap enough for once per line.
void throwIfInterrupted();

}  // namespace simensayo
