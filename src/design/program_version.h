#pragma once
// The program's version, as the build names it.

#include <string>
#include <string_view>

namespace simensayo {

// "1.0": the project's version.
std::string programVersion();
// The git revision the program was built from ("3f2a9c1d0b7e", with a final
// "+" when the tree had changes), or empty when it was built outside git.
std::string programRevision();
// "1.0 (3f2a9c1d0b7e)", or "1.0" without a revision: what the designs name.
std::string versionText();
// What --version says: "1.0 (3f2a9c1d0b7e)", or "1.0 (sin revisión)" for a
// program built from a source without its revision.
std::string versionLine(const std::string& version, const std::string& revision);
inline std::string versionLine() { return versionLine(programVersion(), programRevision()); }

// Why a file that says it was written by version `version` ("1.0", "0.9")
// cannot be read by this program: a version later than its own, or no
// version at all. Empty when it can be read.
std::string laterVersionProblem(std::string_view version);

}  // namespace simensayo
