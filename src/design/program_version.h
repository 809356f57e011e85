#pragma once
// The program's version, as the build names it.

#include <string>

namespace simensayo {

// "1.0": the project's version.
std::string programVersion();
// The git revision the program was built from ("3f2a9c1d0b7e", with a final
// "+" when the tree had changes), or empty when it was built outside git.
std::string programRevision();
// "1.0 (3f2a9c1d0b7e)", or "1.0" without a revision.
std::string versionText();

}  // namespace simensayo
