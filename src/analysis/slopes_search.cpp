#include "analysis/slopes_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/newton_minimizer.h"

namespace simensayo {
namespace {

using Eigen::Matrix2d;
using Eigen::Matrix3d;
using Eigen::Vector2d;
using Eigen::Vector3d;

Matrix2d asMatrix(const Vector3d& d) {
  Matrix2d m;
  m << d[0], d[1], d[1], d[2];
  return m;
}

// The Cholesky factor's theta of a positive semidefinite d.
Vector3d thetaOf(const Vector3d& d) {
  const double a = std::sqrt(std::max(d[0], 0.0));
  if (a > 0) {
    const double b = d[1] / a;
    return {a, b, std::sqrt(std::max(d[2] - b * b, 0.0))};
  }
  return {0.0, std::sqrt(std::max(d[2], 0.0)), 0.0};
}

// The first t > 0 at which d + t p leaves the positive semidefinite matrices
// (infinity if never); d is positive definite.
double stepToBoundary(const Vector3d& d, const Vector3d& p) {
  double t = HUGE_VAL;
  for (int i : {0, 2})
    if (p[i] < 0) t = std::min(t, -d[i] / p[i]);
  // det(d + t p) = A t^2 + B t + C, C > 0.
  const double a = p[0] * p[2] - p[1] * p[1];
  const double b = d[0] * p[2] + d[2] * p[0] - 2 * d[1] * p[1];
  const double c = d[0] * d[2] - d[1] * d[1];
  if (a == 0) {
    if (b < 0) t = std::min(t, -c / b);
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const double s = std::sqrt(disc);
      // The roots without cancellation.
      const double q = -0.5 * (b + (b >= 0 ? s : -s));
      for (double root : {q / a, q != 0 ? c / q : HUGE_VAL})
        if (root > 0) t = std::min(t, root);
    }
  }
  return t;
}

// The Newton direction on |H| (eigenvalues by their absolute size, floored).
Vector3d newtonStep(const Vector3d& g, const Matrix3d& h) {
  const Eigen::SelfAdjointEigenSolver<Matrix3d> eigen(h);
  Vector3d lambda = eigen.eigenvalues().cwiseAbs();
  const double top = std::max(lambda.maxCoeff(), 1e-300);
  for (int i = 0; i < 3; ++i) lambda[i] = std::max(lambda[i], 1e-12 * top);
  return -(eigen.eigenvectors() * (eigen.eigenvectors().transpose() * g).cwiseQuotient(lambda));
}

struct Candidate {
  bool converged = false;
  Vector3d theta = Vector3d::Zero();
  double value = HUGE_VAL;
  int iterations = 0;
};

// Newton's method on theta (held[i] keeps theta[i]): smooth over all of R^3,
// so it cannot stick at the boundary, but slow where the optimum lies along
// a curved valley of theta.
Candidate thetaNewton(SlopesCriterion& criterion, const Vector3d& start, const std::vector<bool>& held) {
  SlopesCriterion::State state;
  const SmoothObjective f = [&](const Eigen::VectorXd& x, bool withDerivatives, ObjectivePoint& at) {
    if (!criterion.evaluateTheta(Vector3d(x), withDerivatives ? 2 : 0, state)) return false;
    at.value = state.value;
    if (withDerivatives) {
      at.gradient = state.gradient;
      at.hessian = state.hessian;
    }
    return true;
  };
  NewtonOptions options;
  options.gradientTolerance = 1e-11;
  options.decrementTolerance = 1e-20;
  const NewtonResult r = minimizeNewton(f, start, held, options);
  return {r.converged, r.x, r.at.value, r.iterations};
}

// The optimum on the rank-one face D = v v' (theta's c held at 0), from the
// rank-one matrix nearest to d.
Candidate faceFit(SlopesCriterion& criterion, const Vector3d& d) {
  const Eigen::SelfAdjointEigenSolver<Matrix2d> eigen(asMatrix(d));
  Vector2d v = std::sqrt(std::max(eigen.eigenvalues()[1], 0.0)) * eigen.eigenvectors().col(1);
  if (v[0] < 0) v = -v;
  return thetaNewton(criterion, Vector3d(v[0], v[1], 0.0), {false, false, true});
}

// Whether the face's optimum is the optimum over every covariance: the
// criterion does not fall towards the inside, along the direction that
// gives D the rank it lacks (for D = 0, along any).
bool faceOptimal(SlopesCriterion& criterion, const Vector3d& theta) {
  SlopesCriterion::State s;
  if (!criterion.evaluate(relativeCovariance(theta), 1, s)) return false;
  Matrix2d g;
  g << s.gradient[0], 0.5 * s.gradient[1], 0.5 * s.gradient[1], s.gradient[2];
  const double tolerance = -1e-9 * (1.0 + std::fabs(s.value));
  const Vector2d v(theta[0], theta[1]);
  if (v.norm() == 0) return Eigen::SelfAdjointEigenSolver<Matrix2d>(g).eigenvalues()[0] >= tolerance;
  const Vector2d u = Vector2d(-v[1], v[0]) / v.norm();
  return u.dot(g * u) >= tolerance;
}

// A start from the patients' own least-squares lines: the spread of their
// intercepts and slopes less what their errors explain, relative to the
// pooled error variance, made positive definite.
Vector3d momentStart(const SlopesFrame& frame) {
  double rss = 0, rdf = 0, eligible = 0;
  Matrix2d sumBb = Matrix2d::Zero(), sumMinv = Matrix2d::Zero();
  std::vector<Vector2d> sumB(frame.groups, Vector2d::Zero());
  std::vector<double> countB(frame.groups, 0);
  for (const SlopesPattern& pt : frame.patterns) {
    Matrix2d m;
    m << pt.n, pt.st, pt.st, pt.stt;
    const double det = m.determinant();
    if (pt.n < 2 || !(det > 1e-9 * pt.n * pt.stt)) continue;
    const Matrix2d mInv = m.inverse();
    sumB[pt.group] += mInv * pt.sumZy;
    countB[pt.group] += pt.count;
    sumBb += mInv * pt.sumZyZy * mInv;
    sumMinv += pt.count * mInv;
    eligible += pt.count;
    rss += pt.sumYy - mInv.cwiseProduct(pt.sumZyZy).sum();
    rdf += pt.count * (pt.n - 2);
  }
  double groupsWith = 0;
  for (int g = 0; g < frame.groups; ++g) {
    if (countB[g] == 0) continue;
    sumBb -= sumB[g] * sumB[g].transpose() / countB[g];
    ++groupsWith;
  }
  if (!(rdf > 0) || !(rss > 0) || !(eligible - groupsWith > 0)) return {1.0, 0.0, 1.0};
  const double sigma2 = rss / rdf;
  const Matrix2d noise = sumMinv / eligible;
  const Matrix2d d = sumBb / ((eligible - groupsWith) * sigma2) - noise;
  const double d11 = std::max(d(0, 0), 0.05 * noise(0, 0));
  const double d22 = std::max(d(1, 1), 0.05 * noise(1, 1));
  const double limit = 0.9 * std::sqrt(d11 * d22);
  const Vector3d start(d11, std::clamp(d(0, 1), -limit, limit), d22);
  return start.allFinite() ? start : Vector3d(1.0, 0.0, 1.0);
}

// Newton's method on d, kept inside the positive semidefinite matrices.
// Where the Newton step leaves them, the optimum may be on the boundary: the
// rank-one face is fitted and kept if it is an optimum over all; it is taken
// when the steps inside keep meeting the boundary. Where they do and the
// face is no optimum, Newton's method on theta goes on from there (it moves
// along the boundary, which steps in d cannot).
constexpr int kBoundaryStepsBeforeTheta = 3;

Candidate searchFrom(SlopesCriterion& criterion, Vector3d d, int& iterations) {
  SlopesCriterion::State s, trial;
  Candidate best, face;
  int faceTries = 0, boundarySteps = 0;
  auto better = [&](const Candidate& other) {
    return face.converged && (!other.converged || face.value < other.value) ? face : other;
  };
  for (int it = 0; it < 100; ++it, ++iterations) {
    if (!criterion.evaluate(d, 2, s)) return face;
    best.theta = thetaOf(d);
    best.value = s.value;
    const double scale = 1.0 + std::fabs(s.value);
    const double largest = s.gradient.cwiseAbs().maxCoeff();
    if (largest <= 1e-11 * scale) {
      best.converged = true;
      return better(best);
    }
    const Vector3d p = newtonStep(s.gradient, s.hessian);
    const double decrement = -s.gradient.dot(p);
    if (decrement <= 1e-20 * scale) {
      best.converged = true;
      return better(best);
    }
    const double boundary = stepToBoundary(d, p);
    double t = 1.0;
    if (boundary <= 1.0) {
      if (!face.converged && faceTries < 2) {
        ++faceTries;
        Candidate c = faceFit(criterion, d + boundary * p);
        iterations += c.iterations;
        if (c.converged && c.value <= s.value + 1e-12 * scale && faceOptimal(criterion, c.theta)) face = c;
      }
      if (++boundarySteps >= kBoundaryStepsBeforeTheta) {
        if (face.converged) return face;
        Vector3d start = best.theta;
        // Off c = 0, where theta's gradient across the face is 0 by symmetry.
        start[2] = std::max(start[2], 1e-2 * (std::fabs(start[1]) + 1e-3));
        Candidate c = thetaNewton(criterion, start, {});
        iterations += c.iterations;
        return better(c);
      }
      t = 0.9 * boundary;
    } else {
      boundarySteps = 0;
    }
    const bool atRounding = t == 1.0 && decrement <= 1e-10 * scale;
    bool accepted = false;
    for (int halving = 0; halving < 60; ++halving, t *= 0.5) {
      if (!criterion.evaluate(d + t * p, 0, trial)) continue;
      if (trial.value <= s.value - 1e-4 * t * decrement ||
          (atRounding && halving == 0 && trial.value <= s.value + 1e-14 * scale)) {
        accepted = true;
        break;
      }
    }
    if (!accepted) {
      best.converged = largest <= 1e-6 * scale;
      return better(best);
    }
    d += t * p;
  }
  return better(best);
}

}  // namespace

SlopesOptimum searchSlopesOptimum(SlopesCriterion& criterion, const SlopesFrame& frame) {
  SlopesOptimum result;
  Candidate best;
  // From the patients' own lines first; an optimum on the boundary may be a
  // local one beside a better one inside (small trials), so then also from
  // a large covariance, and the better optimum wins. A small covariance is
  // the last resort where neither converged.
  const Vector3d starts[] = {momentStart(frame), Vector3d(1.0, 0.0, 1.0), Vector3d(0.01, 0.0, 0.01)};
  for (int k = 0; k < 3; ++k) {
    if (k == 2 && best.converged) break;
    Candidate c = searchFrom(criterion, starts[k], result.iterations);
    if (!c.converged) {
      // Short of an optimum: the face from the best point reached, taken if
      // it is the optimum over all.
      Candidate face = faceFit(criterion, relativeCovariance(c.theta));
      result.iterations += face.iterations;
      if (face.converged && faceOptimal(criterion, face.theta)) c = face;
    }
    if (c.converged && (!best.converged || c.value < best.value)) best = c;
    if (best.converged && best.theta[2] != 0.0 && std::fabs(best.theta[0]) > 0.0) break;
  }
  if (!best.converged) return result;
  Vector3d th = best.theta;
  if (th[0] < 0) th[0] = -th[0], th[1] = -th[1];
  if (th[2] < 0) th[2] = -th[2];
  result.found = criterion.evaluateTheta(th, 2, result.state);
  result.theta = th;
  return result;
}

}  // namespace simensayo
