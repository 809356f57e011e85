#include "common/output_file.h"

#include <gtest/gtest.h>

#include "common/run_error.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::MemoryFileSystem;

TEST(TextFile, EndsEveryLineWithCrLfAndKeepsLinesWhenDroppedWithoutClose) {
  MemoryFileSystem fs;
  {
    TextFile f(fs.openForOutput(u"a.txt"));
    f.writeLine(std::string_view("uno"));
    f.writeLine(TextView(u"dos ñ"));
  }
  EXPECT_EQ(fs.files[u"a.txt"], "uno\r\ndos \xF1\r\n");
  EXPECT_EQ(fs.openNow, 0);
}

TEST(TextFile, AWriteFailureSurfacesAtCloseAndTheFileIsReleased) {
  MemoryFileSystem fs;
  fs.failAfterBytes = 4;
  TextFile f(fs.openForOutput(u"a.txt"));
  f.writeLine(std::string_view("123456"));
  EXPECT_THROW(f.close(), RunError);
  EXPECT_EQ(fs.files[u"a.txt"], "1234");
  EXPECT_EQ(fs.openNow, 0);
}

TEST(LocalFileSystem, ReportsTheUsualFailuresOfOpening) {
  testing::TempDir dir;
  struct Case {
    std::string path;
    ErrorKind kind;
  } cases[] = {
      {"", ErrorKind::BadFileName},
      {(dir / "no-such-folder" / "x.txt").string(), ErrorKind::PathNotFound},
      {dir.path().string(), ErrorKind::PathFileAccess},
  };
  for (const Case& c : cases) {
    try {
      localFileSystem().openForOutput(fromUtf8(c.path));
      ADD_FAILURE() << "opened " << c.path;
    } catch (const RunError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
    }
  }
}

TEST(LocalFileSystem, ReplacesAnExistingFile) {
  testing::TempDir dir;
  testing::writeFile(dir / "f.txt", "old contents that are longer\r\n");
  {
    TextFile f(localFileSystem().openForOutput(fromUtf8((dir / "f.txt").string())));
    f.writeLine(std::string_view("new"));
    f.close();
  }
  EXPECT_EQ(testing::readFile(dir / "f.txt"), "new\r\n");
}

}  // namespace
}  // namespace simensayo
