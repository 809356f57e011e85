// Fits of different replicates on different threads at once give what the
// same fits give one after another: the fit shares nothing between calls.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "analysis/analyses.h"
#include "support/seeded_normals.h"

namespace simensayo {
namespace {

// Draws from the caller's generator, so the order of the calls decides each replicate's data.
// Patients alternate between groups 1 and 2, 20 in each.
ReplicateData replicate(testing::SeededNormals& normal) {
  ReplicateData data;
  for (int i = 0; i < 40; ++i) {
    PatientSeries p{1 + i % 2, {}};
    const double a = 10 + normal.next(), b = 0.5 + 0.3 * (i % 2) + 0.5 * normal.next();
    // A draw of -1.5 or less drops the visit, so patients differ in how many visits they keep.
    for (double t : {0.0, 1.0, 3.0, 6.0, 9.0, 12.0})
      if (normal.next() > -1.5) p.visits.push_back({t, a + b * t + 2 * normal.next()});
    data.push_back(std::move(p));
  }
  return data;
}

TEST(ParallelFits, ManyThreadsAgreeWithOne) {
  testing::SeededNormals normal(99);
  std::vector<ReplicateData> replicates;
  for (int r = 0; r < 64; ++r) replicates.push_back(replicate(normal));
  std::vector<double> alone(replicates.size()), together(replicates.size());
  for (size_t r = 0; r < replicates.size(); ++r)
    alone[r] = analyseReplicate(replicates[r], 2, AnalysisModel::RandomSlopes, DfRule::Classical).logLikelihoodReml;
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread 1 fits replicates 1, 5, 9, up to 61: no two threads write the same element, so no
      // lock is needed.
      for (size_t r = t; r < replicates.size(); r += 4)
        together[r] =
            analyseReplicate(replicates[r], 2, AnalysisModel::RandomSlopes, DfRule::Classical).logLikelihoodReml;
    });
  for (auto& th : threads) th.join();
  // Exact equality of doubles, without tolerance. A NaN would fail too, since it equals nothing.
  EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace simensayo
