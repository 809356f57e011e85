// The normal draws of a block take their sine and logarithm from our own
// polynomials and keep the library's value wherever the fast one could
// change a 32-bit result; the floats and the failures must be the ones the
// library's functions give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "common/run_error.h"
#include "numerics/draws.h"
#include "numerics/normal_approx.h"
#include "numerics/normal_batch.h"
#include "numerics/random_source.h"
#include "numerics/rounding.h"

namespace simensayo {
namespace {

double relativeGap(double a, double b) { return b == 0 ? std::fabs(a) : std::fabs(a - b) / std::fabs(b); }

// Uniforms where the polynomials are weakest: ends of the range, the
// reduction's turning points, the logarithm's split at sqrt(2).
std::vector<double> edgeUniforms() {
  std::vector<double> u = {0x1p-53,
                           0x1p-40,
                           1e-9,
                           0.125,
                           0.25,
                           0.5,
                           0.75,
                           1.0 - 0x1p-53,
                           1.0 - 0x1p-40,
                           std::sqrt(0.5),
                           std::sqrt(0.5) * 2 - 1};
  for (double turn : {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0})
    for (double d : {-1e-15, -1e-9, 1e-9, 1e-15})
      if (turn + d > 0 && turn + d < 1) u.push_back(turn + d);
  return u;
}

TEST(FastNormal, SineAndLogarithmStayWithinAFewUnitsOfTheLibrary) {
  std::vector<double> u = edgeUniforms();
  std::mt19937_64 gen(11);
  for (int i = 0; i < 300000; ++i) u.push_back(static_cast<double>(gen() >> 11) * 0x1p-53);
  double worstSin = 0, worstLog = 0, worstNormal = 0;
  for (double x : u) {
    const double turn = 6.2831853071796 * x;
    worstSin = std::max(worstSin, relativeGap(approx::sinSmall(turn), std::sin(turn)));
    if (x > 0) {
      worstLog = std::max(worstLog, relativeGap(approx::logUnit(x), std::log(x)));
      const NormalUniforms pair{x, x};
      worstNormal = std::max(worstNormal, relativeGap(approx::standardNormal(x, x), standardNormal(pair)));
    }
  }
  // A few units of 2^-52, far inside the slack the checks allow.
  EXPECT_LT(worstSin, 8 * 0x1p-52);
  EXPECT_LT(worstLog, 8 * 0x1p-52);
  EXPECT_LT(worstNormal, 16 * 0x1p-52);
  EXPECT_LT(16 * 0x1p-52, approx::kSlack / 20);
}

TEST(FastNormal, CertainFloatOnlyWhenTheWholeIntervalNarrowsToIt) {
  const float f = 8.34f;
  const double next = std::nextafter(static_cast<double>(f), 10.0);
  const double midpoint = (static_cast<double>(f) + std::nextafter(f, 10.0f)) / 2;
  struct Row {
    double value, slack;
    std::optional<float> expected;
  } rows[] = {
      {static_cast<double>(f), 0.0, f},
      {static_cast<double>(f), 1e-12, f},
      {next, 1e-12, f},
      {midpoint, 1e-12, std::nullopt},  // either neighbour
      {midpoint - 2e-12, 1e-12, f},     // below the midpoint by more than the slack
      {midpoint + 2e-12, 1e-12, std::nextafter(f, 10.0f)},
      {0.0, 1e-300, std::nullopt},  // -0 and +0 differ in sign
      {1e39, 1.0, std::nullopt},    // beyond the floats
      {std::numeric_limits<double>::infinity(), 0.0, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), 0.0, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    float out = 0;
    const bool certain = approx::certainFloat(r.value, r.slack, out);
    ASSERT_EQ(certain, r.expected.has_value());
    if (certain) {
      EXPECT_EQ(out, *r.expected);
    }
  }
}

// narrow32(normalDraw(...)) by the library, or its failure's kind.
std::optional<float> exact32(NormalUniforms u, double mean, double sd, ErrorKind& kind) {
  try {
    return narrow32(checkedDouble(standardNormal(u) * sd + mean));
  } catch (const RunError& e) {
    kind = e.kind();
    return std::nullopt;
  }
}

std::optional<float> fast32(const NormalDraw& d, double mean, double sd, ErrorKind& kind) {
  try {
    return normalDraw32(d, mean, sd);
  } catch (const RunError& e) {
    kind = e.kind();
    return std::nullopt;
  }
}

// Even a fast value off by a tenth of the slack must not change a float:
// where it could, the library decides. The last row puts each exact value
// next to a rounding boundary between two floats, where a fast value taken
// without its check would land on the wrong side about half the time.
TEST(FastNormal, FloatsAndFailuresAreTheLibrarysEvenWithAnOffFastValue) {
  const std::pair<double, double> meanSd[] = {{8.34, 2.52}, {0.0, 1.0}, {0.0, 1e-30},  {-3.0, 0.001},
                                              {1e8, 1.0},   {0.5, 1e6}, {1e-40, 1e-42}};
  // Rows that fail with Overflow (some or all of the time), for fewer draws:
  // a failure costs far more than a float.
  const std::pair<double, double> overflowing[] = {{3e38, 1e37}, {0.0, 1e300}, {1e308, 1e308}};
  const double boundary = (static_cast<double>(8.34f) + std::nextafter(8.34f, 10.0f)) / 2;
  std::vector<double> u = edgeUniforms();
  std::mt19937_64 gen(5);
  for (int i = 0; i < 4000; ++i) u.push_back(static_cast<double>(gen() >> 11) * 0x1p-53);
  int compared = 0, failures = 0, nearBoundary = 0;
  for (size_t i = 0; i + 1 < u.size(); ++i) {
    const NormalUniforms pair{u[i], u[i + 1]};
    const double fast = approx::standardNormal(pair.u1, pair.u2);
    std::vector<std::pair<double, double>> rows(std::begin(meanSd), std::end(meanSd));
    if (i < 100) rows.insert(rows.end(), std::begin(overflowing), std::end(overflowing));
    rows.push_back({boundary - standardNormal(pair), 1.0});
    for (double error : {0.0, approx::kSlack / 10, -approx::kSlack / 10})
      for (const auto& [mean, sd] : rows) {
        ErrorKind exactKind{}, fastKind{};
        const std::optional<float> want = exact32(pair, mean, sd, exactKind);
        const std::optional<float> got = fast32({pair, fast * (1 + error)}, mean, sd, fastKind);
        ASSERT_EQ(got.has_value(), want.has_value()) << u[i] << " " << mean << " " << sd;
        if (want) {
          ASSERT_EQ(std::bit_cast<uint32_t>(*got), std::bit_cast<uint32_t>(*want))
              << u[i] << " " << u[i + 1] << " " << mean << " " << sd << " error " << error;
          const float unchecked = static_cast<float>(fast * (1 + error) * sd + mean);
          if (sd == 1.0 && mean == boundary - standardNormal(pair) && unchecked != *want) ++nearBoundary;
        } else {
          EXPECT_EQ(fastKind, exactKind);
          ++failures;
        }
        ++compared;
      }
  }
  EXPECT_GT(failures, 0);        // the overflow rows were reached
  EXPECT_GT(nearBoundary, 100);  // and the check had work to do
  EXPECT_GT(compared, 90000);
}

// The batch's draws are the source's: the same uniforms in the same order,
// and a second uniform of 0 fails at its own draw.
TEST(FastNormal, BatchDrawsAreTheSourcesDrawsInOrder) {
  SequenceClock clock(1);
  std::vector<uint64_t> starts;
  UniformSource source(clock, 77);
  for (int i = 0; i < 100; ++i) {
    starts.push_back(source.state());
    source.skip(6);
  }
  // The draw pair after this state is (mix(-gamma), mix(0) = 0): u2 is 0.
  starts[40] = uint64_t{0} - 2 * UniformSource::kGamma;
  NormalBatch batch;
  batch.make(starts.data(), starts.size(), 3);
  for (size_t r = 0; r < starts.size(); ++r) {
    SCOPED_TRACE(r);
    UniformSource replay(clock, starts[r]);
    DrawnNormals<UniformSource> drawn(replay);
    NormalBatch::Draws draws = batch.of(r);
    for (int q = 0; q < 3; ++q) {
      if (r == 40 && q == 0) {
        EXPECT_THROW(draws.normal32(0.0, 1.0), RunError);
        EXPECT_THROW(drawn.normal32(0.0, 1.0), RunError);
        break;
      }
      EXPECT_EQ(draws.normal32(8.34, 2.52), drawn.normal32(8.34, 2.52));
    }
  }
}

}  // namespace
}  // namespace simensayo
