// Many normal draws of the data lines made both ways: in blocks, by the fast
// sine and logarithm (NormalBatch), and one by one by the library's
// functions. Every float must be the same; prints how often the library had
// to decide. Not a test (a few minutes on many cores); run it after any
// change to the fast normal draws:
//   build/simensayo_fast_normal_check [blocks per thread] [threads]
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/run_error.h"
#include "numerics/draws.h"
#include "numerics/normal_batch.h"
#include "numerics/random_source.h"
#include "numerics/rounding.h"

int main(int argc, char** argv) {
  using namespace simensayo;
  const long blocks = argc > 1 ? std::atol(argv[1]) : 100000;
  const unsigned threads =
      argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::max(1u, std::thread::hardware_concurrency());
  // Means and deviations of the runs: the windows' defaults, a standard
  // normal, tiny and huge scales, a mean far from the spread.
  const std::pair<double, double> meanSd[] = {{8.34, 2.52}, {0.0, 1.0},   {8.34, 1.0}, {0.0, 0.001},
                                              {1e6, 1.0},   {-3.5, 25.0}, {0.0, 1e30}};
  std::atomic<uint64_t> draws{0}, mismatches{0}, decided{0};
  auto work = [&](unsigned t) {
    auto batch = std::make_unique<NormalBatch>();
    std::vector<uint64_t> starts(NormalBatch::kCapacity);
    SequenceClock clock(t + 1);
    UniformSource random(clock, 0x1234567ULL * (t + 1));
    uint64_t n = 0, bad = 0, slow = 0;
    for (long b = 0; b < blocks; ++b) {
      for (uint64_t& s : starts) {
        s = random.state();
        random.skip(2);
      }
      batch->make(starts.data(), starts.size(), 1);
      const auto [mean, sd] = meanSd[b % (sizeof meanSd / sizeof meanSd[0])];
      for (size_t i = 0; i < starts.size(); ++i) {
        uint64_t state = starts[i];
        const double u1 = UniformSource::drawAfter(state);
        const double u2 = UniformSource::drawAfter(state);
        if (u2 == 0.0) continue;
        const NormalUniforms u{u1, u2};
        float exact;
        try {
          exact = narrow32(checkedDouble(standardNormal(u) * sd + mean));
        } catch (const RunError&) {
          continue;
        }
        NormalBatch::Draws d = batch->of(i);
        const NormalDraw draw = d.next();
        const double v = draw.fast * sd + mean;
        float fast;
        if (!approx::certainFloat(v, approx::kSlack * (std::fabs(draw.fast * sd) + std::fabs(v)), fast)) ++slow;
        NormalBatch::Draws again = batch->of(i);
        if (std::bit_cast<uint32_t>(again.normal32(mean, sd)) != std::bit_cast<uint32_t>(exact)) {
          if (bad++ < 5) std::printf("mismatch: u1 %a u2 %a mean %g sd %g\n", u1, u2, mean, sd);
        }
        ++n;
      }
    }
    draws += n;
    mismatches += bad;
    decided += slow;
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (std::thread& t : pool) t.join();
  std::printf("%llu draws, %llu mismatches; the library decided %llu times (%.2g of the draws)\n",
              static_cast<unsigned long long>(draws.load()), static_cast<unsigned long long>(mismatches.load()),
              static_cast<unsigned long long>(decided.load()),
              static_cast<double>(decided.load()) / static_cast<double>(draws.load()));
  return mismatches == 0 ? 0 : 1;
}
