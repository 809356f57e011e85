#pragma once
// The orders of the batch command: which window each one starts from and
// which of its commands it runs.

#include <span>
#include <string>

#include "common/run_environment.h"
#include "common/window_state.h"

namespace simensayo {

struct Order {
  const char* name;
  const char* summary;
  const WindowTable& (*table)();
  // Runs the window's command on the state; true on success.
  bool (*run)(WindowState& window, RunEnvironment& env);
  // For an order that reads files named after it, in place of run.
  bool (*runOnFiles)(WindowState& window, RunEnvironment& env,
                     std::span<const std::string> files) = nullptr;
};

std::span<const Order> orders();
const Order* findOrder(std::string_view name);

}  // namespace simensayo
