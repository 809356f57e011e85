/*
 * Searches for the visits' covariance that minimises the criterion it is given. The frame's
 * pattern sums yield a starting matrix, an adapter presents the criterion to minimizeNewton in one
 * of two codings, and the point reached counts if it is positive definite and the criterion can be
 * evaluated there. Whichever coding succeeds, the result is given in theta, with the state
 * evaluated at that theta. A failed search still reports how close to singular it stopped, which
 * fitMmrmFrame uses to choose its reason.
 */
#include "analysis/mmrm_search.h"

#include <algorithm>
#include <cmath>

#include "analysis/newton_minimizer.h"

namespace simensayo {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Two passes over the pattern sums: the first makes the cell means, the second the cross products
// about them, so no single patient's values are needed.
Eigen::MatrixXd mmrmMomentCovariance(const MmrmFrame& frame, bool correlated) {
  const int V = frame.visits(), G = frame.groups;
  MatrixXd sum = MatrixXd::Zero(G, V), count = MatrixXd::Zero(G, V);
  for (const MmrmPattern& pt : frame.patterns)
    for (const MmrmPatternGroup& pg : pt.groups)
      for (size_t i = 0; i < pt.visits.size(); ++i) {
        sum(pg.group, pt.visits[i]) += pg.sumY[static_cast<Eigen::Index>(i)];
        count(pg.group, pt.visits[i]) += pg.count;
      }
  // The floor of 1 gives a cell without patients the mean 0 instead of 0/0.
  const MatrixXd mean = sum.cwiseQuotient(count.cwiseMax(1.0));
  MatrixXd cross = MatrixXd::Zero(V, V), pairs = MatrixXd::Zero(V, V);
  for (const MmrmPattern& pt : frame.patterns)
    for (const MmrmPatternGroup& pg : pt.groups)
      for (size_t i = 0; i < pt.visits.size(); ++i)
        for (size_t j = 0; j < pt.visits.size(); ++j) {
          const int a = pt.visits[i], b = pt.visits[j];
          const Eigen::Index ii = static_cast<Eigen::Index>(i), jj = static_cast<Eigen::Index>(j);
          const double ma = mean(pg.group, a), mb = mean(pg.group, b);
          // The sum of (y_a - ma)(y_b - mb), multiplied out so that the stored sums suffice.
          // Patients (1, 2) and (3, 6) have sums 4 and 8, means 2 and 4 and cross sum 20: 20 - 2*8
          // - 4*4 + 2*2*4 = 4, as (-1)(-2) + (1)(2) gives.
          cross(a, b) += pg.sumYy(ii, jj) - ma * pg.sumY[jj] - mb * pg.sumY[ii] + pg.count * ma * mb;
          pairs(a, b) += pg.count;
        }
  VectorXd variance(V);
  for (int a = 0; a < V; ++a) {
    // Less the groups' means where there are patients enough.
    const double df = pairs(a, a) > G ? pairs(a, a) - G : pairs(a, a);
    variance[a] = cross(a, a) / std::max(df, 1.0);
    // Written as a negation so that NaN is caught too. A visit whose values do not vary within the
    // groups starts from 1, because a zero variance would make the matrix singular.
    if (!(variance[a] > 0) || !std::isfinite(variance[a])) variance[a] = 1.0;
  }
  MatrixXd correlation = MatrixXd::Identity(V, V);
  if (correlated)
    for (int a = 0; a < V; ++a)
      for (int b = 0; b < a; ++b) {
        const double r = cross(a, b) / std::sqrt(cross(a, a) * cross(b, b));
        // A visit with no variation gives 0/0, taken as no correlation. The clamp keeps two visits
        // that agree exactly from starting on the singular edge.
        correlation(a, b) = correlation(b, a) = std::isfinite(r) ? std::clamp(r, -0.95, 0.95) : 0.0;
      }
  const VectorXd sd = variance.cwiseSqrt();
  for (int shrink = 0; shrink < 60; ++shrink) {
    const MatrixXd sigma = sd.asDiagonal() * correlation * sd.asDiagonal();
    const Eigen::LLT<MatrixXd> llt(sigma);
    // A factorisation can succeed next to singular, so the smallest diagonal element of the factor
    // must also exceed a thousandth of the smallest sd.
    if (llt.info() == Eigen::Success && llt.matrixL().toDenseMatrix().diagonal().minCoeff() > 1e-3 * sd.minCoeff())
      return sigma;
    // Halves the correlations and restores the unit diagonal, leaving the variances as they were:
    // 0.8 becomes 0.4, then 0.2.
    correlation *= 0.5;
    correlation.diagonal().setOnes();
  }
  return variance.asDiagonal();
}

namespace {

// Scaling to a unit diagonal makes the answer independent of the values' units; it needs positive
// variances. Eigen sorts the eigenvalues upwards, so the first is the smallest: two visits
// correlated 0.9 have 0.1 and 1.9, and give 0.1.
double smallestCorrelationEigenvalue(const MatrixXd& sigma) {
  const VectorXd scale = sigma.diagonal().cwiseSqrt().cwiseInverse();
  const MatrixXd r = scale.asDiagonal() * sigma * scale.asDiagonal();
  return Eigen::SelfAdjointEigenSolver<MatrixXd>(r, Eigen::EigenvaluesOnly).eigenvalues()[0];
}

Eigen::MatrixXd symmetricFromPsi(const VectorXd& psi, int visits) {
  MatrixXd m(visits, visits);
  for (int a = 0; a < visits; ++a)
    for (int b = 0; b <= a; ++b) m(a, b) = m(b, a) = psi[covarianceIndex(a, b)];
  return m;
}

VectorXd psiOf(const MatrixXd& sigma) {
  const int V = static_cast<int>(sigma.rows());
  VectorXd psi(V * (V + 1) / 2);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b) psi[covarianceIndex(a, b)] = sigma(a, b);
  return psi;
}

}  // namespace

// Newton's method on the covariance's own elements first: there the REML
// criterion is close to quadratic about its optimum, also where the visits
// are strongly correlated, and a step that leaves the positive definite
// matrices is halved. Where that stops short, Newton's method on the
// log-Cholesky factor (smooth everywhere) from the variances alone.
MmrmOptimum searchMmrmOptimum(const MmrmCriterion& criterion, const MmrmFrame& frame) {
  MmrmOptimum result;
  const int V = frame.visits();
  MmrmCriterion::State state;
  auto objective = [&](bool inTheta) -> SmoothObjective {
    // inTheta is captured by value because it is a parameter of the outer lambda, gone by the time
    // this one runs. The state is shared by reference and overwritten at every evaluation, hence
    // the copies into `at`.
    return [&, inTheta](const VectorXd& x, bool withDerivatives, ObjectivePoint& at) {
      const int order = withDerivatives ? 2 : 0;
      if (!(inTheta ? criterion.evaluate(x, order, state)
                    : criterion.evaluateCovariance(symmetricFromPsi(x, V), order, state)))
        return false;
      at.value = state.value;
      if (withDerivatives) {
        at.gradient = state.gradient;
        at.hessian = state.hessian;
      }
      return true;
    };
  };
  NewtonOptions options;
  options.maxIterations = 100;  // a fit converges in 5 to 20
  options.gradientTolerance = 1e-10;
  // Near a singular covariance the gradient keeps a rounding floor; the fall
  // the Newton step promises does not.
  options.decrementTolerance = 1e-14;
  // Declared outside the loop so that the last point reached is still there for the eigenvalue
  // below when neither attempt succeeds.
  MatrixXd sigma;
  for (bool inTheta : {false, true}) {
    const MatrixXd start = mmrmMomentCovariance(frame, !inTheta);
    const NewtonResult r =
        minimizeNewton(objective(inTheta), inTheta ? thetaFromCovariance(start) : psiOf(start), {}, options);
    result.iterations += r.iterations;
    sigma = inTheta ? covarianceFromTheta(r.x, V) : symmetricFromPsi(r.x, V);
    if (r.converged && Eigen::LLT<MatrixXd>(sigma).info() == Eigen::Success) {
      result.theta = thetaFromCovariance(sigma);
      // Evaluated again because the first attempt's derivatives are in the covariance's elements,
      // not in theta. If this fails, the loop goes on to the next coding.
      result.found = criterion.evaluate(result.theta, 2, result.state);
      if (result.found) break;
    }
  }
  // A matrix that cannot be scaled to a correlation counts as 0, which the caller reads as
  // singular.
  result.smallestCorrelationEigenvalue =
      sigma.allFinite() && sigma.diagonal().minCoeff() > 0 ? smallestCorrelationEigenvalue(sigma) : 0.0;
  return result;
}

}  // namespace simensayo
