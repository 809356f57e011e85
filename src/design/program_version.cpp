/*
 * Turns the version and revision that the build supplies into the texts that name the program, and
 * tells whether a version text is later than the program's own by parsing both into lists of
 * numbers, where an empty list means that the text is no version.
 */
#include "design/program_version.h"

// Made by the build from the project's version and, each time it builds, the
// git revision (cmake/revision.cmake).
#include <charconv>
#include <vector>

#include "simensayo_revision.h"

namespace simensayo {
namespace {

// "1.0.2" -> {1, 0, 2}; empty for anything else.
std::vector<long> versionNumbers(std::string_view text) {
  std::vector<long> numbers;
  while (true) {
    long n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // A missing number and one too big for a long both end here, so "1..2" and "1.x" give the
    // empty list, not the part already read.
    if (ec != std::errc() || ptr == text.data()) return {};
    numbers.push_back(n);
    text.remove_prefix(static_cast<size_t>(ptr - text.data()));
    if (text.empty()) return numbers;
    // The size test refuses a final point: "1." leaves just "." here.
    if (text.front() != '.' || text.size() == 1) return {};
    text.remove_prefix(1);
  }
}

}  // namespace

std::string programVersion() { return SIMENSAYO_VERSION; }
std::string programRevision() { return SIMENSAYO_REVISION; }

std::string versionText() {
  const std::string revision = programRevision();
  return revision.empty() ? programVersion() : programVersion() + " (" + revision + ")";
}

}  // namespace simensayo

namespace simensayo {

std::string versionLine(const std::string& version, const std::string& revision) {
  return version + " (" + (revision.empty() ? std::string("sin revisión") : revision) + ")";
}

std::string laterVersionProblem(std::string_view version) {
  const std::vector<long> theirs = versionNumbers(version), ours = versionNumbers(programVersion());
  if (theirs.empty())
    return "'" + std::string(version) + "' no es una versión de SimEnsayo (como " + programVersion() + ")";
  // Vectors compare number by number, so 1.10 is later than 1.9, which a comparison of texts would
  // get backwards.
  if (theirs > ours)
    return "lo escribió la versión " + std::string(version) + ", posterior a esta (" + programVersion() +
           "), que no sabe leerlo";
  return {};
}

}  // namespace simensayo
