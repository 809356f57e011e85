// The light form of bench/dropout_bias_study.cpp: 150 replicates of the
// two-group trial whose active group loses patients by their values. Under
// MCAR every analysis is unbiased; under MAR the likelihood analyses (the
// slopes model, the MMRM) still are and the observed means at the last
// visit are not; under MNAR none is.
#include <gtest/gtest.h>

#include "support/dropout_bias_study.h"

namespace simensayo {
namespace {

using testing::DropoutBiasDesign;
using testing::DropoutBiasResult;
using testing::runDropoutBiasStudy;

DropoutBiasResult study(int mechanism) {
  DropoutBiasDesign d;
  d.replicates = 150;
  d.mechanism = mechanism;
  d.threads = 2;
  return runDropoutBiasStudy(d);
}

TEST(DropoutBias, LikelihoodAnalysesStayUnbiasedUnderMarAndTheObservedMeansDoNot) {
  const DropoutBiasResult mcar = study(1);
  EXPECT_NEAR(mcar.slopes.biasInSe(), 0, 3);
  EXPECT_NEAR(mcar.mmrm.biasInSe(), 0, 3);
  EXPECT_NEAR(mcar.lastVisitMeans.biasInSe(), 0, 3);

  const DropoutBiasResult mar = study(2);
  EXPECT_GE(mar.slopes.estimates, 145);
  EXPECT_NEAR(mar.slopes.biasInSe(), 0, 3);
  EXPECT_NEAR(mar.mmrm.biasInSe(), 0, 3);
  // Those who leave had high values: the ones still in at the last visit
  // are the low ones.
  EXPECT_LT(mar.lastVisitMeans.biasInSe(), -10);

  const DropoutBiasResult mnar = study(3);
  EXPECT_LT(mnar.slopes.biasInSe(), -5);
  EXPECT_LT(mnar.mmrm.biasInSe(), -5);
}

}  // namespace
}  // namespace simensayo
