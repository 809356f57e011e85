/*
 * Pins the text that names the program's version and revision, and the check on a file's version,
 * which answers with an empty string or a Spanish message.
 */
#include "design/program_version.h"

#include <gtest/gtest.h>

namespace simensayo {
namespace {

TEST(ProgramVersion, TheVersionLineSaysWhenTheBuildHadNoRevision) {
  EXPECT_EQ(versionLine("1.0", "3f2a9c1d0b7e"), "1.0 (3f2a9c1d0b7e)");
  EXPECT_EQ(versionLine("1.0", "3f2a9c1d0b7e+"), "1.0 (3f2a9c1d0b7e+)");
  EXPECT_EQ(versionLine("1.0", ""), "1.0 (sin revisión)");
  // Searching back from position 0 tests only the prefix, so any revision passes.
  EXPECT_EQ(versionLine().rfind(programVersion() + " (", 0), 0u);
}

TEST(ProgramVersion, FilesOfThisVersionOrEarlierAreReadable) {
  for (const char* fine : {"1.0", "0.9", "1", "0.10.3"}) EXPECT_EQ(laterVersionProblem(fine), "") << fine;
  EXPECT_NE(laterVersionProblem("99.0").find("posterior a esta"), std::string::npos);
  // A third part above zero already counts as later, though 1.0 itself is readable.
  EXPECT_NE(laterVersionProblem("1.0.1").find("posterior a esta"), std::string::npos);
  EXPECT_NE(laterVersionProblem("1.1").find("posterior a esta"), std::string::npos);
  for (const char* bad : {"uno", "1.", ".1", "1..0", "1.0a", ""})
    EXPECT_NE(laterVersionProblem(bad).find("no es una versión"), std::string::npos) << bad;
}

}  // namespace
}  // namespace simensayo
