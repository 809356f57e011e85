// Every one of the 2^32 floats, both separators: formatSingle must equal
// formatSinglePlain, and the viral-load value text formatValue must equal
// the exact pattern text "#.000", byte for byte. Not a test (it takes a few
// minutes on many cores); run it after any change to either fast text:
//   build/simensayo_exhaustive_single_text [threads]
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "numerics/number_text.h"
#include "viral_load/text_format.h"

int main(int argc, char** argv) {
  using namespace simensayo;
  const unsigned threads =
      argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::max(1u, std::thread::hardware_concurrency());
  std::atomic<uint64_t> mismatches{0};
  std::atomic<uint32_t> nextChunk{0};
  constexpr uint32_t kChunks = 1u << 12;  // 2^20 floats each
  auto work = [&] {
    char fast[kPatternTextMax], plain[kPatternTextMax];
    for (uint32_t chunk; (chunk = nextChunk++) < kChunks;) {
      for (uint64_t i = 0; i < (1u << 20); ++i) {
        const uint32_t bits = (chunk << 20) | static_cast<uint32_t>(i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        for (char d : {',', '.'}) {
          const size_t n = formatSingle(fast, v, d);
          const size_t m = formatSinglePlain(plain, v, d);
          if (n != m || std::memcmp(fast, plain, n) != 0) {
            if (mismatches++ < 10)
              std::printf("0x%08x: %.*s vs %.*s\n", bits, static_cast<int>(n), fast, static_cast<int>(m), plain);
          }
          if (!std::isfinite(v)) continue;  // no line holds one
          const size_t a = formatValue(fast, v, d);
          const size_t b = formatPattern(plain, v, 0, 3, d);
          if (a != b || std::memcmp(fast, plain, a) != 0) {
            if (mismatches++ < 10)
              std::printf("0x%08x (#.000): %.*s vs %.*s\n", bits, static_cast<int>(a), fast, static_cast<int>(b),
                          plain);
          }
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  std::printf("%llu mismatches over 2^32 floats x 2 separators x 2 texts\n",
              static_cast<unsigned long long>(mismatches.load()));
  return mismatches == 0 ? 0 : 1;
}
