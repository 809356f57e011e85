/*
 * Maps a fit's outcome to its results-file word; NotConverged and any value outside the
 * enumerators yield "no".
 */
#include "analysis/fit_status.h"

namespace simensayo {

const char* statusWord(FitStatus status) {
  switch (status) {
    case FitStatus::Converged:
      return "ok";
    case FitStatus::Boundary:
      return "frontera";
    case FitStatus::NotIdentifiable:
      return "no_identificable";
    case FitStatus::NotConverged:
      break;
  }
  return "no";
}

}  // namespace simensayo
