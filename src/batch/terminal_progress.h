#pragma once
// The replicates a study has fitted, on one line of a terminal's stderr that
// is written over, a few times a second and once at the end:
// "Potencia: 300 de 1000 réplicas ajustadas".

#include <chrono>

#include "common/run_progress.h"

namespace simensayo {

class TerminalProgress final : public RunProgress {
 public:
  // heading: "Potencia", "Curva de potencia". Borrowed for the object's life.
  explicit TerminalProgress(const char* heading) : heading_(heading) {}
  ~TerminalProgress() override;
  void advanced(ProgressUnit unit, int64_t done, int64_t expected) override;

 private:
  const char* heading_;
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

}  // namespace simensayo
