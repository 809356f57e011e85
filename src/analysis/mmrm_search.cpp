#include "analysis/mmrm_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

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

std::string mmrmUnboundedCause(const MmrmFrame& frame) {
  const int V = frame.visits(), G = frame.groups;
  if (!frame.design.cellMeans || V > 62 || V == 0) return {};
  // The sets of visits closed under the patients that have them all (the
  // intersections of the patterns): for the same patients a larger set
  // only makes the condition easier.
  struct Closed {
    std::uint64_t visits;
    double patients = 0;
    int groups = 0;
  };
  // The sets in the order they are found (which the cap on their number
  // follows), with a hash of them for membership: with many visits and
  // intermittent gaps there are thousands, and a linear look-up made the
  // closure cubic.
  std::vector<std::uint64_t> sets, masks;
  std::unordered_set<std::uint64_t> known;
  for (const MmrmPattern& pt : frame.patterns) {
    std::uint64_t mask = 0;
    for (int v : pt.visits) mask |= std::uint64_t{1} << v;
    masks.push_back(mask);
    if (known.insert(mask).second) sets.push_back(mask);
  }
  constexpr size_t kMostSets = 4096;
  for (size_t i = 0; i < sets.size() && sets.size() < kMostSets; ++i)
    for (size_t j = 0; j < i && sets.size() < kMostSets; ++j) {
      const std::uint64_t both = sets[i] & sets[j];
      if (both && known.insert(both).second) sets.push_back(both);
    }
  std::vector<Closed> found;
  std::vector<bool> seen(static_cast<size_t>(G));
  for (std::uint64_t u : sets) {
    Closed c{u};
    std::fill(seen.begin(), seen.end(), false);
    for (size_t p = 0; p < frame.patterns.size(); ++p) {
      const MmrmPattern& pt = frame.patterns[p];
      if ((masks[p] & u) != u) continue;
      for (const MmrmPatternGroup& pg : pt.groups)
        if (pg.count > 0) {
          c.patients += pg.count;
          seen[static_cast<size_t>(pg.group)] = true;
        }
    }
    c.groups = static_cast<int>(std::count(seen.begin(), seen.end(), true));
    const int size = std::popcount(u);
    if (c.patients > c.groups && c.patients < c.groups + size) found.push_back(c);
  }
  if (found.empty()) return {};
  // The largest such set: every visit where the complete patients are too few.
  const Closed& c = *std::max_element(found.begin(), found.end(), [](const Closed& a, const Closed& b) {
    return std::popcount(a.visits) < std::popcount(b.visits) ||
           (std::popcount(a.visits) == std::popcount(b.visits) && a.visits > b.visits);
  });
  const int size = std::popcount(c.visits);
  std::string which;
  if (size == V) {
    which = "todas las visitas";
  } else {
    std::vector<int> list;
    for (int v = 0; v < V; ++v)
      if (c.visits >> v & 1) list.push_back(frame.visitNumbers[static_cast<size_t>(v)]);
    which = "las visitas ";
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) which += i + 1 == list.size() ? " y " : ", ";
      which += std::to_string(list[i]);
    }
  }
  const long patients = static_cast<long>(c.patients);
  return "solo " + std::to_string(patients) + (patients == 1 ? " paciente tiene " : " pacientes tienen ") + which +
         ", y hacen falta al menos " + std::to_string(c.groups + size) + " (uno por grupo y uno por visita)";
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

// Newton's method in the coordinates whitened by the current covariance,
// re-whitened at every step (Sigma <- L (I + E) L'): the same steps whatever
// the scale of the values or the correlation of the visits. From `sigma`
// (positive definite); on success `sigma` and `at` are the optimum, `at`
// with the gradient and Hessian in those coordinates.
bool whitenedNewton(const MmrmCriterion& criterion, MatrixXd& sigma, MmrmCriterion::State& at, int& iterations,
                    int maxIterations) {
  const int V = static_cast<int>(sigma.rows()), K = criterion.parameters();
  if (!criterion.evaluateWhitened(sigma, at)) return false;
  MmrmCriterion::State trial;
  Eigen::SelfAdjointEigenSolver<MatrixXd> eigen(K);
  for (int it = 0; it < maxIterations; ++it, ++iterations) {
    eigen.compute(at.hessian);
    VectorXd lambda = eigen.eigenvalues().cwiseAbs();
    const double top = std::max(lambda.maxCoeff(), 1e-300);
    // No step along a direction in which the likelihood is flat (to
    // rounding): the data say nothing there, and the fit says so after.
    VectorXd projected = eigen.eigenvectors().transpose() * at.gradient;
    for (Eigen::Index i = 0; i < K; ++i)
      if (lambda[i] < 1e-10 * top) projected[i] = 0;
    for (Eigen::Index i = 0; i < K; ++i) lambda[i] = std::max(lambda[i], 1e-10 * top);
    const VectorXd step = -(eigen.eigenvectors() * projected.cwiseQuotient(lambda));
    const double decrement = -at.gradient.dot(step);
    // f is -2 log L_R: a fall below 1e-8 leaves the covariance within about
    // 1e-5 of the optimum, and one full step more squares that.
    const bool last = decrement <= 1e-8;
    if (!(decrement > 1e-24)) return true;
    MatrixXd e = symmetricFromPsi(step, V);
    // Steps of at most a half in the whitened covariance keep I + E positive
    // definite (the row sums bound its eigenvalues).
    const double size = e.cwiseAbs().rowwise().sum().maxCoeff();
    double t = std::min(1.0, 0.5 / std::max(size, 1e-300));
    const MatrixXd l = Eigen::LLT<MatrixXd>(sigma).matrixL();
    bool accepted = false;
    MatrixXd next;
    for (int halving = 0; halving < 40; ++halving, t *= 0.5) {
      next = l * (MatrixXd::Identity(V, V) + t * e) * l.transpose();
      next = 0.5 * (next + next.transpose()).eval();
      if (!criterion.evaluateCovariance(next, 0, trial)) continue;
      if (trial.value <= at.value - 1e-4 * t * decrement ||
          (last && halving == 0 && trial.value <= at.value + 1e-13 * (1 + std::fabs(at.value)))) {
        accepted = true;
        break;
      }
    }
    // Nothing lower along the step: the optimum to rounding where the fall
    // it promised is that small (next to a singular covariance the value
    // keeps a rounding floor), else a search that has lost its way.
    if (!accepted) return decrement <= 1e-6;
    MatrixXd saved = sigma;
    sigma = next;
    if (!criterion.evaluateWhitened(sigma, at)) {
      sigma = saved;
      return criterion.evaluateWhitened(sigma, at) && last;
    }
    if (last) {
      ++iterations;
      return true;
    }
  }
  return false;
}

}  // namespace

// Newton's method on the covariance's own elements first: there the REML
// criterion is close to quadratic about its optimum, also where the visits
// are strongly correlated, and a step that leaves the positive definite
// matrices is halved. Where that stops short, Newton's method on the
// log-Cholesky factor (smooth everywhere) from the variances alone. Both
// take their tolerances in the values' own units; where the fall that a
// whitened Newton step still promises shows them short of the optimum (the
// values' scale far from 1, a covariance next to singular), or where both
// stop short, Newton's method in whitened coordinates finishes the search.
MmrmOptimum searchMmrmOptimum(const MmrmCriterion& criterion, const MmrmFrame& frame) {
  MmrmOptimum result;
  const int V = frame.visits();
  MmrmCriterion::State state;
  auto objective = [&](bool inTheta) -> SmoothObjective {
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
  MatrixXd sigma;
  for (bool inTheta : {false, true}) {
    const MatrixXd start = mmrmMomentCovariance(frame, !inTheta);
    const NewtonResult r =
        minimizeNewton(objective(inTheta), inTheta ? thetaFromCovariance(start) : psiOf(start), {}, options);
    result.iterations += r.iterations;
    sigma = inTheta ? covarianceFromTheta(r.x, V) : symmetricFromPsi(r.x, V);
    if (r.converged && Eigen::LLT<MatrixXd>(sigma).info() == Eigen::Success) {
      result.theta = thetaFromCovariance(sigma);
      result.found = criterion.evaluate(result.theta, 2, result.state);
      if (result.found) break;
    }
  }
  if (result.found) {
    // Where the Hessian in the covariance's elements is positive definite
    // and well conditioned, the fall its Newton step promises is the
    // whitened one (the decrement does not depend on the coordinates): at
    // rounding, the optimum stands as found.
    const Eigen::SelfAdjointEigenSolver<MatrixXd> own(result.state.psiHessian);
    const VectorXd& lambda = own.eigenvalues();
    if (lambda[0] > 1e-8 * lambda.cwiseAbs().maxCoeff()) {
      const VectorXd projected = own.eigenvectors().transpose() * result.state.psiGradient;
      if (projected.cwiseAbs2().cwiseQuotient(lambda).sum() <= 1e-10) {
        result.wellConditioned = true;
        result.smallestCorrelationEigenvalue = smallestCorrelationEigenvalue(result.state.sigma);
        return result;
      }
    }
    // Else the fall a whitened step promises, scale-free: past rounding, the
    // search above stopped short.
    result.found = criterion.evaluateWhitened(result.state.sigma, result.whitened);
    if (result.found) {
      const double decrement =
          result.whitened.gradient.dot(result.whitened.hessian.ldlt().solve(result.whitened.gradient));
      if (!(std::fabs(decrement) <= 1e-10)) {
        sigma = result.state.sigma;
        result.found = whitenedNewton(criterion, sigma, result.whitened, result.iterations, 100);
        result.polished = true;
      }
    }
  }
  if (!result.found) {
    sigma = mmrmMomentCovariance(frame, true);
    result.found = whitenedNewton(criterion, sigma, result.whitened, result.iterations, 400);
    result.polished = true;
  }
  if (result.found && result.polished) {
    result.theta = thetaFromCovariance(sigma);
    result.found = criterion.evaluate(result.theta, 2, result.state);
  }
  if (result.found) sigma = result.state.sigma;
  result.smallestCorrelationEigenvalue =
      sigma.allFinite() && sigma.diagonal().minCoeff() > 0 ? smallestCorrelationEigenvalue(sigma) : 0.0;
  return result;
}

bool evaluateStructured(const MmrmCriterion& criterion, const CovarianceModel& model, const VectorXd& theta, int order,
                        StructuredPoint& at) {
  MatrixXd sigma;
  if (!model.covariance(theta, sigma)) return false;
  if (!criterion.evaluateCovariance(sigma, order, at.state)) return false;
  if (order == 0) return true;
  at.jacobian = model.jacobian(theta);
  at.gradient = at.jacobian.transpose() * at.state.psiGradient;
  if (order < 2) return at.gradient.allFinite();
  at.hessian = at.jacobian.transpose() * at.state.psiHessian * at.jacobian;
  if (!model.linear()) at.hessian += model.secondDerivatives(theta, at.state.psiGradient);
  at.hessian = 0.5 * (at.hessian + at.hessian.transpose()).eval();
  return at.gradient.allFinite() && at.hessian.allFinite();
}

StructuredOptimum searchStructuredOptimum(const MmrmCriterion& criterion, const MmrmFrame& frame,
                                          const CovarianceModel& model) {
  StructuredOptimum result;
  StructuredPoint point;
  const SmoothObjective objective = [&](const VectorXd& x, bool withDerivatives, ObjectivePoint& at) {
    if (!evaluateStructured(criterion, model, x, withDerivatives ? 2 : 0, point)) return false;
    at.value = point.state.value;
    if (withDerivatives) {
      at.gradient = point.gradient;
      at.hessian = point.hessian;
    }
    return true;
  };
  NewtonOptions options;
  options.maxIterations = 100;
  options.gradientTolerance = 1e-10;
  options.decrementTolerance = 1e-14;
  for (bool correlated : {true, false}) {
    const NewtonResult r = minimizeNewton(objective, model.start(mmrmMomentCovariance(frame, correlated)), {}, options);
    result.iterations += r.iterations;
    if (!r.converged || !evaluateStructured(criterion, model, r.x, 2, result.at)) continue;
    // A minimum: the Hessian positive definite (else a saddle, or a
    // likelihood flat in some parameter).
    const Eigen::SelfAdjointEigenSolver<MatrixXd> eigen(result.at.hessian, Eigen::EigenvaluesOnly);
    const VectorXd& lambda = eigen.eigenvalues();
    if (!(lambda[0] > 1e-10 * lambda.cwiseAbs().maxCoeff())) {
      result.flat = true;
      continue;
    }
    result.flat = false;
    result.theta = r.x;
    result.found = true;
    break;
  }
  return result;
}

}  // namespace simensayo
