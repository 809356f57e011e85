/*
 * Checks the normal draw, the scaling, the dropout decision and the uniform source beneath them.
 * Scripted uniforms make each result computable by hand and record how many draws were taken and
 * in what order. Clocks with set readings make reseeding repeatable, so equal or distinct
 * sequences can be asserted exactly.
 */
#include "numerics/draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/run_error.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::FixedClock;
using testing::ScriptedRandom;

// The result is mean + sd * sin(2 pi u1) * sqrt(-2 ln u2). A first uniform of 0 makes the sine 0
// and leaves exactly the mean, yet both uniforms are still consumed, which keeps later draws in
// step.
TEST(Normal, SineGoesWithTheFirstDrawAndTheLogarithmWithTheSecond) {
  {
    ScriptedRandom r({0.0, 0.3});
    EXPECT_EQ(mNormal(r, 7.5, 3.0), 7.5);
    EXPECT_EQ(r.drawCount, 2);
  }
  {
    ScriptedRandom r({0.37, 0.3});
    EXPECT_EQ(mNormal(r, 7.5, 0.0), 7.5);
  }
  {
    ScriptedRandom r({0.25, 0.5});
    EXPECT_NEAR(mNormal(r, 10.0, 2.0), 10.0 + 2.0 * std::sqrt(-2.0 * std::log(0.5)), 1e-12);
  }
  {
    // A quarter turn past the half: the sine is -1.
    ScriptedRandom r({0.75, std::exp(-0.5)});
    EXPECT_NEAR(mNormal(r, 0.0, 1.0), -1.0, 1e-12);
  }
}

// The logarithm of 0 has no value, so the draw fails instead of returning an infinity.
TEST(Normal, ASecondDrawOfZeroIsAnInvalidArgument) {
  ScriptedRandom r({0.4, 0.0});
  try {
    mNormal(r, 0, 1);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
  }
}

// The sine is 1 and sqrt(-2 ln 0.01) is about 3.03, so the product of about 3.03e308 exceeds the
// largest double, about 1.8e308.
TEST(Normal, AResultBeyondTheRangeOverflows) {
  ScriptedRandom r({0.25, 0.01});
  EXPECT_THROW(mNormal(r, 0, 1e308), RunError);
}

// The second argument is added and the third multiplies: 0.5 * 2 + 10 = 11.
TEST(Escalar, MovesAndScales) {
  EXPECT_EQ(mEscalar(0.5, 10.0f, 2.0f), 11.0);
  EXPECT_EQ(mEscalar(1.0, 0.0f, 0.025f), static_cast<double>(0.025f));
  EXPECT_THROW(mEscalar(1e300, 0.0f, 3e38f), RunError);
}

TEST(Abandona, ReseedsFirstThenDrawsUnlessThePercentageRoundsToZero) {
  struct Case {
    float percentage;
    double draw;
    bool dropped;
    const char* events;
  } cases[] = {
      {0.0f, 0.0, false, "r"},      {0.5f, 0.0, false, "r"},   {1.5f, 0.015, true, "rd"},
      {1.5f, 0.02, false, "rd"},    {2.5f, 0.015, true, "rd"}, {2.5f, 0.02, false, "rd"},
      {10.0f, 0.095, true, "rd"},   {10.0f, 0.1, false, "rd"}, {100.0f, 0.9999, true, "rd"},
      {150.0f, 0.9999, true, "rd"}, {-5.0f, 0.0, false, "rd"}, {10.4f, 0.095, true, "rd"},
  };
  for (const Case& c : cases) {
    ScriptedRandom r({c.draw});
    EXPECT_EQ(mAbandona(r, c.percentage), c.dropped) << c.percentage << " " << c.draw;
    EXPECT_EQ(r.events, c.events) << c.percentage;
  }
}

TEST(UniformSource, StartsFromAFixedStateAndStaysInTheUnitInterval) {
  FixedClock clock;
  UniformSource a(clock), b(clock);
  for (int i = 0; i < 1000; ++i) {
    double x = a.draw();
    EXPECT_EQ(x, b.draw());
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
  }
}

// The clock stands still here, so the reseed must depend on more than its reading; otherwise the
// set would hold a single value.
TEST(UniformSource, ReseedsWithinOneTickNeverRepeatTheDraws) {
  FixedClock clock(123456789);
  UniformSource source(clock);
  std::set<double> firstDraws;
  for (int i = 0; i < 10000; ++i) {
    source.reseedFromClock();
    firstDraws.insert(source.draw());
  }
  EXPECT_EQ(firstDraws.size(), 10000u);
}

TEST(UniformSource, TheSameSeedAndClockSequenceGiveTheSameDraws) {
  testing::FixedClock unused;
  SequenceClock c1(99), c2(99);
  UniformSource a(c1, 5), b(c2, 5);
  for (int i = 0; i < 100; ++i) {
    a.reseedFromClock();
    b.reseedFromClock();
    EXPECT_EQ(a.draw(), b.draw());
  }
}

// A process given no seed starts from the clock and its process id: two
// starts of the machine's clock, or two readings a tick apart, draw apart
// from the first draw on; none starts where a seeded source does.
TEST(UniformSource, AnUnseededStartComesFromTheClock) {
  SystemClock c1, c2;
  const uint64_t a = UniformSource::unseededStart(c1), b = UniformSource::unseededStart(c2);
  FixedClock t1(1), t2(2);
  const uint64_t x = UniformSource::unseededStart(t1), y = UniformSource::unseededStart(t2);
  for (uint64_t start : {a, b, x, y}) EXPECT_NE(start, UniformSource::kStartState);
  EXPECT_NE(a, b);
  EXPECT_NE(x, y);
  UniformSource first(c1, a), second(c2, b);
  for (int i = 0; i < 10; ++i) EXPECT_NE(first.draw(), second.draw()) << i;
}

// A bucket count has a standard deviation of about 95, so 600 allows more than six of them. The
// source starts from its fixed state and is not reseeded, so the outcome is the same on each run.
TEST(UniformSource, DrawsLookUniform) {
  FixedClock clock;
  UniformSource source(clock);
  int buckets[10] = {};
  const int n = 100000;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    double x = source.draw();
    sum += x;
    ++buckets[static_cast<int>(x * 10)];
  }
  EXPECT_NEAR(sum / n, 0.5, 0.01);
  for (int count : buckets) EXPECT_NEAR(count, n / 10, 600);
}

}  // namespace
}  // namespace simensayo
