#include "design/program_version.h"

// Made by the build from the project's version and, each time it builds, the
// git revision (cmake/revision.cmake).
#include "simensayo_revision.h"

namespace simensayo {

std::string programVersion() { return SIMENSAYO_VERSION; }
std::string programRevision() { return SIMENSAYO_REVISION; }

std::string versionText() {
  const std::string revision = programRevision();
  return revision.empty() ? programVersion() : programVersion() + " (" + revision + ")";
}

}  // namespace simensayo
