#include "analysis/newton_minimizer.h"

#include <algorithm>
#include <cmath>

namespace simensayo {
namespace {

void holdComponents(ObjectivePoint& p, const std::vector<bool>& held) {
  for (size_t i = 0; i < held.size(); ++i) {
    if (!held[i]) continue;
    p.gradient[i] = 0;
    p.hessian.row(i).setZero();
    p.hessian.col(i).setZero();
    p.hessian(i, i) = 1.0;  // its eigenvector meets a zero gradient: no step
  }
}

}  // namespace

NewtonResult minimizeNewton(const SmoothObjective& f, Eigen::VectorXd start, const std::vector<bool>& held,
                            const NewtonOptions& options) {
  NewtonResult result;
  result.x = std::move(start);
  const Eigen::Index n = result.x.size();
  ObjectivePoint& at = result.at;
  if (!f(result.x, true, at)) return result;
  holdComponents(at, held);
  ObjectivePoint trial;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(n);
  for (; result.iterations < options.maxIterations; ++result.iterations) {
    const double scale = 1.0 + std::fabs(at.value);
    const double largest = n ? at.gradient.cwiseAbs().maxCoeff() : 0.0;
    if (largest <= options.gradientTolerance * scale) {
      result.converged = true;
      break;
    }
    // The Newton direction on |H|: eigenvalues by their absolute size, with a
    // floor, so that the step descends where H is not positive definite.
    eigen.compute(at.hessian);
    Eigen::VectorXd lambda = eigen.eigenvalues().cwiseAbs();
    const double top = std::max(lambda.maxCoeff(), 1e-300);
    for (Eigen::Index i = 0; i < n; ++i) lambda[i] = std::max(lambda[i], 1e-12 * top);
    const Eigen::VectorXd projected = eigen.eigenvectors().transpose() * at.gradient;
    Eigen::VectorXd step = -(eigen.eigenvectors() * projected.cwiseQuotient(lambda));
    for (size_t i = 0; i < held.size(); ++i)
      if (held[i]) step[i] = 0;
    const double decrement = -at.gradient.dot(step);
    if (decrement <= options.decrementTolerance * scale) {
      result.converged = true;
      break;
    }
    const double cap = options.maxStepScale * (1.0 + result.x.cwiseAbs().maxCoeff());
    double t = std::min(1.0, cap / std::max(step.cwiseAbs().maxCoeff(), 1e-300));
    // Close to the optimum the fall the step promises is below the value's
    // rounding: the full step is taken unless the value rises past rounding.
    const bool atRounding = t == 1.0 && decrement <= 1e-10 * scale;
    bool accepted = false;
    for (int halving = 0; halving < 60; ++halving, t *= 0.5) {
      if (!f(result.x + t * step, false, trial)) continue;
      if (trial.value <= at.value - 1e-4 * t * decrement ||
          (atRounding && halving == 0 && trial.value <= at.value + 1e-14 * scale)) {
        accepted = true;
        break;
      }
    }
    if (!accepted) {
      // Nothing lower along the direction: the optimum to rounding when the
      // gradient is small already.
      result.converged = largest <= 1e-6 * scale;
      break;
    }
    result.x += t * step;
    if (!f(result.x, true, at)) return result;
    holdComponents(at, held);
  }
  return result;
}

}  // namespace simensayo
