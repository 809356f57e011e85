/*
 * Checks the numerical core under the slopes fit in two independent parts. The first builds a
 * frame from one fixture replicate and compares the criterion's analytic derivatives with finite
 * differences, in both of its parametrizations. The second runs the Newton minimizer on a function
 * whose optimum is known, so a failure there cannot come from the criterion.
 */
#include "analysis/slopes_criterion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analysis/fixture_csv.h"
#include "analysis/newton_minimizer.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

SlopesFrame dropoutsFrame() {
  std::ifstream in(testing::analysisFixture("dropouts.txt"), std::ios::binary);
  ReplicateData first;
  const double times[] = {0, 1, 3, 6, 9, 12};
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    // Replicates other than 1 are dropped; if the file had no replicate 1, first would stay empty.
    if (r == 1) first = std::move(d);
  });
  return slopesFrame(first, 2);
}

// The exact gradient and Hessian against central differences of the value
// (and of the gradient), in d and in theta, inside and on each face of the
// boundary: the search's Newton steps and the small-sample rules rest on them.
TEST(SlopesCriterion, DerivativesAreTheDifferencesOfTheValue) {
  const SlopesFrame frame = dropoutsFrame();
  ASSERT_TRUE(frame.problem.empty());
  SlopesCriterion criterion(frame);
  struct Case {
    const char* where;
    Eigen::Vector3d theta;
  };
  const Case cases[] = {
      {"inside", {0.5, 0.2, 0.3}},
      {"rank one (c = 0)", {0.4, -0.3, 0.0}},
      {"no intercept variance (a = 0)", {0.0, 0.3, 0.2}},
      {"next to zero", {1e-3, 1e-3, 1e-3}},
      {"large", {3.0, -1.0, 2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    for (bool inTheta : {false, true}) {
      SCOPED_TRACE(inTheta ? "theta" : "d");
      const Eigen::Vector3d x = inTheta ? c.theta : relativeCovariance(c.theta);
      auto evaluate = [&](const Eigen::Vector3d& at, SlopesCriterion::State& s) {
        return inTheta ? criterion.evaluateTheta(at, 2, s) : criterion.evaluate(at, 2, s);
      };
      SlopesCriterion::State s, plus, minus;
      ASSERT_TRUE(evaluate(x, s));
      // The difference's truncation error goes with h squared, about 1e-12, and its rounding error
      // with 1e-16 / h, about 1e-10, both far below the tolerances. In theta, the downward step
      // from c = 0 lands on c = -1e-6, so evaluation has to succeed there too.
      const double h = 1e-6;
      for (int i = 0; i < 3; ++i) {
        Eigen::Vector3d up = x, down = x;
        up[i] += h;
        down[i] -= h;
        ASSERT_TRUE(evaluate(up, plus));
        ASSERT_TRUE(evaluate(down, minus));
        // One plus the largest entry makes the tolerance absolute for small gradients and relative
        // for large ones: a largest entry of 200 allows about 2e-3.
        const double scale = 1.0 + s.gradient.cwiseAbs().maxCoeff();
        EXPECT_NEAR(s.gradient[i], (plus.value - minus.value) / (2 * h), 1e-5 * scale) << i;
        const Eigen::Vector3d column = (plus.gradient - minus.gradient) / (2 * h);
        const double hScale = 1.0 + s.hessian.cwiseAbs().maxCoeff();
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.hessian(j, i), column[j], 1e-5 * hScale) << j << "," << i;
        EXPECT_NEAR(s.r2Gradient[i], (plus.r2 - minus.r2) / (2 * h), 1e-6 * (1.0 + s.r2Gradient.cwiseAbs().maxCoeff()));
      }
    }
  }
}

// Newton's method on a curved valley, with one parameter held: the free one
// reaches its own optimum and the held one stays.
TEST(NewtonMinimizer, FollowsACurvedValleyAndHoldsWhatItIsTold) {
  const SmoothObjective rosenbrock = [](const Eigen::VectorXd& x, bool derivatives, ObjectivePoint& at) {
    const double a = 1 - x[0], b = x[1] - x[0] * x[0];
    at.value = a * a + 100 * b * b;
    if (derivatives) {
      at.gradient = Eigen::Vector2d(-2 * a - 400 * x[0] * b, 200 * b);
      at.hessian.resize(2, 2);
      at.hessian << 2 - 400 * b + 800 * x[0] * x[0], -400 * x[0], -400 * x[0], 200;
    }
    return true;
  };
  const NewtonResult free = minimizeNewton(rosenbrock, Eigen::Vector2d(-1.2, 1.0));
  EXPECT_TRUE(free.converged);
  EXPECT_NEAR(free.x[0], 1.0, 1e-8);
  EXPECT_NEAR(free.x[1], 1.0, 1e-8);
  EXPECT_LT(free.iterations, 50);
  // The second flag holds x[1] at 0.5. At the start the curvature in x[0] is 2 - 400 * 0.46 + 800
  // * 0.04 = -150, so a bare Newton step would go toward a maximum, to about -0.056; the minimizer
  // has to cope with that.
  const NewtonResult held = minimizeNewton(rosenbrock, Eigen::Vector2d(0.2, 0.5), {false, true});
  EXPECT_TRUE(held.converged);
  EXPECT_EQ(held.x[1], 0.5);
  const double x = held.x[0];
  // Holding x[1] leaves only the first partial derivative to vanish, so the optimum is no longer
  // at x[0] = 1.
  EXPECT_NEAR(-2 * (1 - x) - 400 * x * (0.5 - x * x), 0.0, 1e-8);
}

}  // namespace
}  // namespace simensayo
