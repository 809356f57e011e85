#pragma once
// What the viral load's format objects take from a run to write its file.

namespace simensayo {

struct ViralLoadFormatContext {
  char decimal = ',';  // the regional decimal separator
};

}  // namespace simensayo
