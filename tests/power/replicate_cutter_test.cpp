#include "power/replicate_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simensayo {
namespace {

const std::string kFile =
    "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: 10\r\n"
    "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE \r\n"
    "1 1 1 1 9,785239\r\n1 1 1 2 .\r\n1 1 2 1 3\r\n"
    "2 1 1 1 .\r\n"
    "10 1 1 1 -1,5E-05\r\n10 1 1 2 2\r\n"
    "11 1 1 1 4\r\n";

std::vector<ReplicateLines> cut(const std::vector<size_t>& blockSizes, bool finish) {
  std::vector<ReplicateLines> out;
  ReplicateCutter cutter([&](ReplicateLines&& r) { out.push_back(std::move(r)); });
  size_t at = 0;
  for (size_t i = 0; at < kFile.size(); ++i) {
    const size_t n = std::min(blockSizes[i % blockSizes.size()], kFile.size() - at);
    cutter.feed(kFile.data() + at, n);
    at += n;
  }
  if (finish) cutter.finish();
  return out;
}

TEST(ReplicateCutter, CutsWholeReplicatesWhateverTheBlocks) {
  // The whole file at once, byte by byte, and blocks that split lines and
  // the header anywhere.
  for (const std::vector<size_t>& blocks : std::vector<std::vector<size_t>>{
           {kFile.size()}, {1}, {7, 3}, {90}, {79, 1, 60}, {2, 150}}) {
    const auto reps = cut(blocks, true);
    ASSERT_EQ(reps.size(), 4u) << blocks[0];
    EXPECT_EQ(reps[0].number, 1);
    EXPECT_EQ(reps[0].firstLine, 3);
    EXPECT_EQ(reps[0].lines, "1 1 1 1 9,785239\r\n1 1 1 2 .\r\n1 1 2 1 3\r\n");
    EXPECT_EQ(reps[1].number, 2);
    EXPECT_EQ(reps[1].firstLine, 6);
    EXPECT_EQ(reps[1].lines, "2 1 1 1 .\r\n");
    // 10 is not 1 followed by more digits of the same replicate.
    EXPECT_EQ(reps[2].number, 10);
    EXPECT_EQ(reps[2].lines, "10 1 1 1 -1,5E-05\r\n10 1 1 2 2\r\n");
    EXPECT_EQ(reps[3].number, 11);
    EXPECT_EQ(reps[3].firstLine, 9);
  }
}

TEST(ReplicateCutter, TheLastReplicateWaitsForTheEndOfTheFile) {
  // A run cut short: the replicate still open may lack lines, so it is not
  // handed on without finish().
  const auto reps = cut({5}, false);
  ASSERT_EQ(reps.size(), 3u);
  EXPECT_EQ(reps.back().number, 10);

  std::vector<ReplicateLines> none;
  ReplicateCutter headerOnly([&](ReplicateLines&& r) { none.push_back(std::move(r)); });
  headerOnly.feed(kFile.data(), kFile.find("1 1 1 1"));
  headerOnly.finish();
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace simensayo
