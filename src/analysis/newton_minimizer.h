#pragma once
// Minimises a smooth function of a few parameters by Newton's method with its
// exact Hessian: the Hessian's eigenvalues are taken by their size (so that
// every step goes down, through saddles and flat directions too), the step is
// backtracked until the value falls enough. Any number of parameters; some
// may be held where they start.

#include <Eigen/Dense>
#include <functional>
#include <vector>

namespace simensayo {

struct ObjectivePoint {
  double value = 0;
  Eigen::VectorXd gradient;
  Eigen::MatrixXd hessian;
};

// Fills `at` at x; false where the function is not finite. `withDerivatives`
// false asks for the value only (the line search's trial points).
using SmoothObjective = std::function<bool(const Eigen::VectorXd& x, bool withDerivatives, ObjectivePoint& at)>;

struct NewtonOptions {
  int maxIterations = 100;
  // Converged when the largest free gradient component is at most
  // gradientTolerance * (1 + |value|), or when the Newton decrement (the
  // fall the quadratic model promises) is at most decrementTolerance * (1 + |value|).
  double gradientTolerance = 1e-10;
  double decrementTolerance = 1e-15;
  // A step is cut to at most this times (1 + the largest |x_i|) in each component.
  double maxStepScale = 4.0;
};

struct NewtonResult {
  bool converged = false;
  Eigen::VectorXd x;
  ObjectivePoint at;  // at x, with derivatives (fixed components' gradient 0)
  int iterations = 0;
};

// `held[i]` true keeps x[i] at start[i] (held may be empty: all free).
NewtonResult minimizeNewton(const SmoothObjective& f, Eigen::VectorXd start, const std::vector<bool>& held = {},
                            const NewtonOptions& options = {});

}  // namespace simensayo
