// A program that ends at once (a second Ctrl-C) while its files are being
// written: each file is cut back to its last whole line or record, a write
// in flight on another thread is waited for, and no write starts after.
// (The program itself ends right after; tests/batch/interruption_test.cpp
// ends the batch command so.)

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/output_file.h"
#include "common/run_error.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// Files can be written again once a case has ended them.
class SuddenEnd : public ::testing::Test {
 protected:
  void TearDown() override { resumeOutputsAfterEnd(); }
};

std::unique_ptr<OutputSink> open(const fs::path& file) {
  return localFileSystem().openForOutput(fromUtf8(file.string()));
}

TEST_F(SuddenEnd, ARecordHalfSentIsCutBackToTheLastWholeRecord) {
  TempDir dir;
  TextFile results(open(dir / "r.csv"));
  results.writeLine(std::string_view("replica,grupo"));
  results.markRecordEnd();
  results.writeLine(std::string_view("1,2"));
  results.writeLine(std::string_view("1,3"));
  results.markRecordEnd();
  const std::string whole = "replica,grupo\r\n1,2\r\n1,3\r\n";
  ASSERT_EQ(readFile(dir / "r.csv"), whole);
  // A record larger than the buffer: part of it reaches the file.
  const std::string row(1000, '7');
  for (size_t sent = 0; sent < 2 * TextFile::kBufferSize; sent += row.size() + 2) results.writeLine(row);
  ASSERT_GT(fs::file_size(dir / "r.csv"), whole.size());

  endOutputsAtOnce();
  EXPECT_EQ(readFile(dir / "r.csv"), whole);
  resumeOutputsAfterEnd();
}

TEST_F(SuddenEnd, AWriteInFlightEndsAndTheNextFailsWithTheFileAtWholeLines) {
  TempDir dir;
  const fs::path data = dir / "d.txt";
  const std::string line = "1 1 1 1 9,785239\r\n";
  std::string block;
  while (block.size() < 4 * TextFile::kBufferSize) block += line;
  TextFile file(open(data));
  bool interrupted = false;
  std::thread writer([&] {
    try {
      for (;;) file.writeBytes(block.data(), block.size());
    } catch (const RunError& e) {
      interrupted = e.kind() == ErrorKind::Interrupted;
    }
  });
  while (!fs::exists(data) || fs::file_size(data) < 3 * block.size())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  endOutputsAtOnce();
  const uintmax_t size = fs::file_size(data);
  writer.join();
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(fs::file_size(data), size) << "nothing is written after the end";
  EXPECT_GE(size, 3 * block.size());
  EXPECT_EQ(size % line.size(), 0u);
  EXPECT_EQ(readFile(data).substr(size - line.size()), line);
  resumeOutputsAfterEnd();
}

}  // namespace
}  // namespace simensayo
