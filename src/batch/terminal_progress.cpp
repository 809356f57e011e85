/*
 * Redraws one stderr line with the replicate count, ending it on destruction if anything was
 * shown.
 */
#include "batch/terminal_progress.h"

#include <cstdio>

namespace simensayo {

TerminalProgress::~TerminalProgress() {
  if (shown_) std::fputc('\n', stderr);
}

void TerminalProgress::advanced(ProgressUnit unit, int64_t done, int64_t expected) {
  if (unit != ProgressUnit::Replicates) return;
  const long fitted = static_cast<long>(done);
  const auto now = std::chrono::steady_clock::now();
  // The first count and the final one get through; between them, calls within 100 ms of the last
  // print are dropped.
  if (shown_ && fitted < expected && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  shown_ = true;
  std::fprintf(stderr, "\r%s: %ld de %ld réplicas ajustadas", heading_, fitted, static_cast<long>(expected));
  std::fflush(stderr);
}

}  // namespace simensayo
