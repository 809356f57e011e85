#include "common/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

// A disk that fills up at any byte leaves the whole lines before that byte
// and nothing of the line it cuts, whether the failure shows at the close,
// when the file is dropped after a failed run, or in a large block.
TEST(TextFile, ADiskThatFillsUpAtAnyByteLeavesOnlyWholeLines) {
  const std::string_view small[] = {"1 1 1 1 9,785239", "", "1 1 1 2 .", "1 1 1 3 16,83683"};
  std::string large;
  for (int i = 0; large.size() < TextFile::kBufferSize / 4; ++i) large += std::to_string(i) + " 2 3 4 5,678901\r\n";
  const std::string smallAll = "1 1 1 1 9,785239\r\n\r\n1 1 1 2 .\r\n1 1 1 3 16,83683\r\n";

  enum class Way { Close, Drop, Block };
  for (Way way : {Way::Close, Way::Drop, Way::Block}) {
    const std::string& all = way == Way::Block ? large : smallAll;
    std::vector<size_t> rooms;
    if (way == Way::Block) {
      for (size_t r = 0; r < 80; ++r) rooms.push_back(r);
      for (size_t r = all.size() - 80; r <= all.size(); ++r) rooms.push_back(r);
    } else {
      for (size_t r = 0; r <= all.size(); ++r) rooms.push_back(r);
    }
    for (size_t room : rooms) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(way) << " room " << room);
      MemoryFileSystem fs;
      fs.failAfterBytes = static_cast<int64_t>(room);
      bool failed = false;
      {
        TextFile f(fs.openForOutput(u"a.txt"));
        try {
          if (way == Way::Block) {
            f.writeBytes(large.data(), large.size());
          } else {
            for (std::string_view line : small) f.writeLine(line);
          }
          if (way != Way::Drop) f.close();
        } catch (const RunError& e) {
          EXPECT_EQ(e.kind(), ErrorKind::DiskFull);
          failed = true;
          // Whatever comes after the failure goes nowhere.
          f.writeBytes(large.data(), large.size());
          f.writeLine(std::string_view("x"));
        }
      }
      EXPECT_EQ(failed, room < all.size() && way != Way::Drop);
      EXPECT_EQ(fs.files[u"a.txt"], room < all.size() ? testing::wholeLines(all.substr(0, room)) : all);
      EXPECT_EQ(fs.openNow, 0);
    }
  }
}

// A file written in records of several lines (a replicate's rows) that
// fills up at any byte keeps whole records only, whether the records go out
// in one block at the close or in several as the buffer fills.
TEST(TextFile, ADiskThatFillsUpKeepsWholeRecordsOnceTheyAreMarked) {
  std::vector<std::string> records = {"cabecera\r\n"};
  for (int r = 1; r <= 5; ++r)
    records.push_back(std::to_string(r) + ",2\r\n" + std::to_string(r) + ",3\r\n" + std::to_string(r) + ",4\r\n");
  std::string all;
  std::vector<size_t> ends = {0};
  for (const std::string& r : records) ends.push_back((all += r).size());
  // Records of a quarter of the buffer: the buffer goes out between them.
  const std::string big(TextFile::kBufferSize / 4 - 2, 'x');
  for (bool large : {false, true}) {
    const size_t step = large ? 12289 : 1;
    const size_t total = large ? 6 * (big.size() + 2) : all.size();
    for (size_t room = 0; room <= total; room += step) {
      SCOPED_TRACE(::testing::Message() << (large ? "large" : "small") << " room " << room);
      MemoryFileSystem fs;
      fs.failAfterBytes = static_cast<int64_t>(room);
      {
        TextFile f(fs.openForOutput(u"r.csv"));
        try {
          for (size_t i = 0; i < 6; ++i) {
            if (large) f.writeLine(std::string_view(big));
            else f.writeBytes(records[i].data(), records[i].size());
            f.markRecordEnd();
          }
          f.close();
        } catch (const RunError&) {
        }
      }
      const std::string& kept = fs.files[u"r.csv"];
      const size_t recordSize = large ? big.size() + 2 : 0;
      if (large) {
        EXPECT_EQ(kept.size() % recordSize, 0u);
        EXPECT_EQ(kept.size(), std::min(total, room / recordSize * recordSize));
      } else {
        size_t expected = 0;
        for (size_t e : ends)
          if (e <= room) expected = e;
        EXPECT_EQ(kept, all.substr(0, expected));
      }
    }
  }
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

namespace simensayo {
namespace {

// Two runs on one file: the second fails as in use and leaves the first
// one's lines alone; once the first has closed it, the file is free again.
TEST(LocalFileSystem, AFileThatAnotherRunWritesIsInUse) {
  testing::TempDir dir;
  const Text path = fromUtf8((dir / "d.txt").string());
  TextFile first(localFileSystem().openForOutput(path));
  first.writeLine(std::string_view("primera"));
  first.writeBytes("1 1 1 1 9,785239\r\n", 18);
  try {
    localFileSystem().openForOutput(path);
    ADD_FAILURE() << "opened a file in use";
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);
    EXPECT_NE(e.description().find(u"el archivo está en uso por otra simulación"), Text::npos) << e.what();
  }
  first.close();
  EXPECT_EQ(testing::readFile(dir / "d.txt"), "primera\r\n1 1 1 1 9,785239\r\n");
  TextFile second(localFileSystem().openForOutput(path));
  second.close();
  EXPECT_EQ(testing::readFile(dir / "d.txt"), "");
}

TEST(LocalFileSystem, NamesReachTheSystemAsTheirBytesAndLineBreaksAreRefused) {
  testing::TempDir dir;
  for (const char* name : {"a\xE9.txt", "a\xE8.txt", "a\xEF\xBF\xBD.txt"}) {
    TextFile f(localFileSystem().openForOutput(fromUtf8((dir / name).string())));
    f.writeLine(std::string_view(name));
    f.close();
  }
  for (const char* name : {"a\xE9.txt", "a\xE8.txt", "a\xEF\xBF\xBD.txt"})
    EXPECT_EQ(testing::readFile(dir / name), std::string(name) + "\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);

  for (const char* name : {"a\nb.txt", "a\rb.txt", "a.txt\n"}) {
    try {
      localFileSystem().openForOutput(fromUtf8((dir / name).string()));
      ADD_FAILURE() << "opened a name with a line break";
    } catch (const RunError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::BadFileName);
      EXPECT_EQ(e.description(),
                Text(u"Nombre de archivo incorrecto: el nombre del archivo contiene un salto de línea"));
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);
}

}  // namespace
}  // namespace simensayo

namespace simensayo {
namespace {

namespace fs = std::filesystem;

Text pathOf(const fs::path& p) { return fromUtf8(p.string()); }

// A whole file goes in place of the file its name ends at: through a
// symbolic link (which stays one), keeping the file's permissions, and
// held by the one who wrote it until it lets go.
TEST(LocalFileSystem, AWholeFileReplacesTheFileANameEndsAt) {
  testing::TempDir dir;
  testing::writeFile(dir / "d.diseno", "ANTES\r\n");
  fs::permissions(dir / "d.diseno", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("d.diseno", dir / "enlace.diseno");
  writeWholeFile(localFileSystem(), pathOf(dir / "enlace.diseno"), u"--guardar-diseno", "DESPUÉS\r\n");
  EXPECT_TRUE(fs::is_symlink(dir / "enlace.diseno"));
  EXPECT_EQ(testing::readFile(dir / "d.diseno"), "DESPUÉS\r\n");
  EXPECT_EQ(fs::status(dir / "d.diseno").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  size_t names = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) names += e.path().filename().string()[0] != '.';
  EXPECT_EQ(names, 2u);

  std::unique_ptr<TakenFile> held = localFileSystem().take(pathOf(dir / "d.diseno"));
  held->hold();
  held->writeAside("TERCERO\r\n");
  EXPECT_EQ(testing::readFile(dir / "d.diseno"), "DESPUÉS\r\n");
  held->putInPlace();
  EXPECT_EQ(testing::readFile(dir / "d.diseno"), "TERCERO\r\n");
  try {
    writeWholeFile(localFileSystem(), pathOf(dir / "d.diseno"), u"--guardar-diseno", "OTRO\r\n");
    ADD_FAILURE() << "written while held";
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);
    EXPECT_EQ(e.control(), u"--guardar-diseno");
  }
  held.reset();
  writeWholeFile(localFileSystem(), pathOf(dir / "d.diseno"), {}, "OTRO\r\n");
  EXPECT_EQ(testing::readFile(dir / "d.diseno"), "OTRO\r\n");
}

// Files, not texts: links and other spellings of one file are one, a
// missing name in one folder is one, a device is never one with another.
TEST(LocalFileSystem, TwoNamesOfOneFileAreOneFile) {
  testing::TempDir dir;
  testing::writeFile(dir / "a.csv", "x\r\n");
  fs::create_symlink("a.csv", dir / "s.csv");
  fs::create_hard_link(dir / "a.csv", dir / "h.csv");
  fs::create_directories(dir / "sub");
  const fs::path a = dir / "a.csv";
  EXPECT_TRUE(namesOneFile(pathOf(a), pathOf(dir / "s.csv")));
  EXPECT_TRUE(namesOneFile(pathOf(a), pathOf(dir / "h.csv")));
  EXPECT_TRUE(namesOneFile(pathOf(a), pathOf(dir / "sub" / ".." / "a.csv")));
  EXPECT_TRUE(namesOneFile(pathOf(dir / "nuevo.csv"), pathOf(dir / "sub" / ".." / "nuevo.csv")));
  EXPECT_TRUE(namesOneFile(pathOf(dir / "no" / "x.csv"), pathOf(dir / "no" / "x.csv")));
  EXPECT_FALSE(namesOneFile(pathOf(a), pathOf(dir / "b.csv")));
  EXPECT_FALSE(namesOneFile(pathOf(dir / "nuevo.csv"), pathOf(dir / "sub" / "nuevo.csv")));
  EXPECT_FALSE(namesOneFile(u"/dev/null", u"/dev/null"));
}

}  // namespace
}  // namespace simensayo
