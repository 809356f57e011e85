#include "analysis/mixed_model_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/distributions.h"

namespace simensayo {
namespace {

using Eigen::Matrix2d;
using Eigen::Vector2d;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// Below this relative factor on its diagonal the random effects' covariance
// counts as singular (as lme4's default check).
constexpr double kBoundaryTolerance = 1e-4;

// The sums of the patients of one group whose visit times are the same set:
// Z'Z is theirs in common, Z'y and y'y are summed over them.
struct Pattern {
  int group;       // 0-based
  double n, st, stt;  // Z'Z = [n st; st stt]
  double count = 0;
  Vector2d sumZy = Vector2d::Zero();
  Matrix2d sumZyZy = Matrix2d::Zero();
  double sumYy = 0;
};

struct PatientSums {
  int group;
  double n, st, stt, zy0, zy1, yy;
};

// The relative covariance of the random effects is D = L L' (times the error
// variance), L = [a 0; b c]. The profiled REML criterion
//   log|V| + log|X'V^-1 X| + (N - p) log r^2
// and its gradient in (a, b, c), from 2x2 blocks only: X is block diagonal by
// group in the cell-means form, and each pattern's V^-1 comes from Woodbury.
class Criterion {
 public:
  Criterion(std::vector<Pattern> patterns, int groups, double residualDf)
      : patterns_(std::move(patterns)), groups_(groups), residualDf_(residualDf),
        h_(groups), u_(groups) {}

  struct State {
    double value = kNaN;
    std::array<double, 3> gradient{};
    std::vector<Matrix2d> hInverse;  // per group
    std::vector<Vector2d> beta;      // per group: mean, slope
    double r2 = kNaN;
  };

  // False when the criterion is not finite there (a group's X'V^-1 X singular).
  bool evaluate(const std::array<double, 3>& theta, State& s, bool withGradient) {
    Matrix2d L;
    L << theta[0], 0.0, theta[1], theta[2];
    std::fill(h_.begin(), h_.end(), Matrix2d::Zero());
    std::fill(u_.begin(), u_.end(), Vector2d::Zero());
    double logDetV = 0, yvy = 0;
    blocks_.resize(patterns_.size());
    for (size_t k = 0; k < patterns_.size(); ++k) {
      const Pattern& pt = patterns_[k];
      Matrix2d M;
      M << pt.n, pt.st, pt.st, pt.stt;
      const Matrix2d K = M * L;
      Matrix2d C = L.transpose() * K;
      C(0, 0) += 1.0;
      C(1, 1) += 1.0;
      const double detC = C(0, 0) * C(1, 1) - C(0, 1) * C(1, 0);
      Matrix2d cInv;
      cInv << C(1, 1), -C(0, 1), -C(1, 0), C(0, 0);
      cInv /= detC;
      Block& b = blocks_[k];
      b.W = M - K * cInv * K.transpose();
      b.W(1, 0) = b.W(0, 1);
      b.P = Matrix2d::Identity() - K * cInv * L.transpose();
      const Matrix2d Q = L * cInv * L.transpose();
      logDetV += pt.count * std::log(detC);
      h_[pt.group] += pt.count * b.W;
      u_[pt.group] += b.P * pt.sumZy;
      yvy += pt.sumYy - (Q.cwiseProduct(pt.sumZyZy)).sum();
    }
    s.hInverse.resize(groups_);
    s.beta.resize(groups_);
    double logDetH = 0, fitted = 0;
    for (int g = 0; g < groups_; ++g) {
      const Matrix2d& H = h_[g];
      const double det = H(0, 0) * H(1, 1) - H(0, 1) * H(1, 0);
      if (!(det > 1e-12 * H(0, 0) * H(1, 1)) || !std::isfinite(det)) return false;
      Matrix2d inv;
      inv << H(1, 1), -H(0, 1), -H(1, 0), H(0, 0);
      inv /= det;
      s.hInverse[g] = inv;
      s.beta[g] = inv * u_[g];
      logDetH += std::log(det);
      fitted += u_[g].dot(s.beta[g]);
    }
    s.r2 = yvy - fitted;
    if (!(s.r2 > 0) || !std::isfinite(logDetV)) return false;
    s.value = logDetV + logDetH + residualDf_ * std::log(s.r2);
    if (!withGradient) return std::isfinite(s.value);

    Matrix2d G = Matrix2d::Zero();
    const double scale = residualDf_ / s.r2;
    for (size_t k = 0; k < patterns_.size(); ++k) {
      const Pattern& pt = patterns_[k];
      const Block& b = blocks_[k];
      const Vector2d wb = b.W * s.beta[pt.group];
      const Vector2d pz = b.P * pt.sumZy;
      const Matrix2d qq = b.P * pt.sumZyZy * b.P.transpose() - pz * wb.transpose() -
                          wb * pz.transpose() + pt.count * wb * wb.transpose();
      G += pt.count * (b.W - b.W * s.hInverse[pt.group] * b.W) - scale * qq;
    }
    const Matrix2d gl = 2.0 * G * L;
    s.gradient = {gl(0, 0), gl(1, 0), gl(1, 1)};
    return std::isfinite(s.value);
  }

 private:
  struct Block {
    Matrix2d W, P;
  };
  std::vector<Pattern> patterns_;
  int groups_;
  double residualDf_;
  std::vector<Matrix2d> h_;
  std::vector<Vector2d> u_;
  std::vector<Block> blocks_;
};

using Theta = std::array<double, 3>;

double dot(const Theta& a, const Theta& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double maxAbs(const Theta& a) {
  return std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
}

struct Optimum {
  bool found = false;
  Theta theta{};
  Criterion::State state;
  int iterations = 0;
};

// Quasi-Newton (BFGS) with a backtracking line search. The criterion is
// smooth in L over all of R^3, the boundary (a or c zero) included, so no
// bounds are needed: a fit on the boundary converges to a zero there.
// free[i] false keeps theta[i] where it starts (at 0, on a boundary).
Optimum minimize(Criterion& criterion, Theta start, std::array<bool, 3> free = {true, true, true}) {
  Optimum best;
  Criterion::State s, trial;
  auto evaluate = [&](const Theta& at, Criterion::State& state) {
    if (!criterion.evaluate(at, state, true)) return false;
    for (int i = 0; i < 3; ++i)
      if (!free[i]) state.gradient[i] = 0.0;
    return true;
  };
  if (!evaluate(start, s)) return best;
  Theta x = start;
  std::array<std::array<double, 3>, 3> hInv{};
  for (int i = 0; i < 3; ++i) hInv[i][i] = 1.0;
  bool scaled = false;
  const int kMaxIterations = 400;
  int iteration = 0;
  bool converged = false;
  // The values of the last iterations: on a boundary the criterion can be
  // flat to rounding in some direction, and the gradient then shrinks slowly.
  std::array<double, 8> recent{};
  recent.fill(s.value);
  for (; iteration < kMaxIterations; ++iteration) {
    const double tolerance = 1e-10 * (1.0 + std::fabs(s.value));
    if (maxAbs(s.gradient) <= tolerance) {
      converged = true;
      break;
    }
    Theta p{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) p[i] -= hInv[i][j] * s.gradient[j];
    double slope = dot(p, s.gradient);
    if (!(slope < 0)) {
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) hInv[i][j] = i == j ? 1.0 : 0.0;
        p[i] = -s.gradient[i];
      }
      slope = dot(p, s.gradient);
      scaled = false;
    }
    // The first steps are unscaled: keep them within a unit change of L.
    double step = std::min(1.0, 1.0 / std::max(maxAbs(p), 1e-300));
    if (scaled) step = 1.0;
    Theta next{};
    bool accepted = false;
    for (int halving = 0; halving < 80; ++halving) {
      for (int i = 0; i < 3; ++i) next[i] = x[i] + step * p[i];
      if (evaluate(next, trial) &&
          trial.value <= s.value + 1e-4 * step * slope) {
        accepted = true;
        break;
      }
      step *= 0.5;
    }
    if (!accepted) {
      // No lower value along the direction: at the optimum to rounding when
      // the gradient is small.
      converged = maxAbs(s.gradient) <= 1e-5 * (1.0 + std::fabs(s.value));
      break;
    }
    Theta sv{}, yv{};
    for (int i = 0; i < 3; ++i) {
      sv[i] = next[i] - x[i];
      yv[i] = trial.gradient[i] - s.gradient[i];
    }
    const double sy = dot(sv, yv);
    x = next;
    std::swap(s, trial);
    if (sy > 1e-300) {
      if (!scaled) {
        const double yy = dot(yv, yv);
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) hInv[i][j] = i == j ? sy / yy : 0.0;
        scaled = true;
      }
      // H <- (I - rho s y') H (I - rho y s') + rho s s'
      const double rho = 1.0 / sy;
      Theta hy{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) hy[i] += hInv[i][j] * yv[j];
      const double yhy = dot(yv, hy);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          hInv[i][j] += rho * ((1.0 + rho * yhy) * sv[i] * sv[j] - hy[i] * sv[j] - sv[i] * hy[j]);
    }
    const double stalled = recent[iteration % recent.size()] - s.value;
    recent[iteration % recent.size()] = s.value;
    if (iteration >= static_cast<int>(recent.size()) &&
        stalled <= 1e-13 * (1.0 + std::fabs(s.value)) &&
        maxAbs(s.gradient) <= 1e-6 * (1.0 + std::fabs(s.value))) {
      converged = true;
      ++iteration;
      break;
    }
  }
  if (!converged && iteration == kMaxIterations)
    converged = maxAbs(s.gradient) <= 1e-6 * (1.0 + std::fabs(s.value));
  best.found = converged;
  best.theta = x;
  best.state = s;
  best.iterations = iteration;
  return best;
}

SlopesModelFit failure(SlopesModelFit fit, std::string problem) {
  fit.status = FitStatus::NotConverged;
  fit.problem = std::move(problem);
  for (Coefficient& c : fit.fixed) c.estimate = c.standardError = c.df = c.t = c.p = kNaN;
  for (Coefficient& c : fit.slopeDifferences) c.estimate = c.standardError = c.df = c.t = c.p = kNaN;
  fit.slopesF = fit.slopesP = kNaN;
  fit.sdIntercept = fit.sdSlope = fit.correlation = fit.sdResidual = kNaN;
  fit.logLikelihoodReml = kNaN;
  return fit;
}

Coefficient coefficient(std::string name, double estimate, double variance, double df) {
  const double se = std::sqrt(variance);
  const double t = estimate / se;
  return {std::move(name), estimate, se, df, t, studentTwoSidedP(t, df)};
}

}  // namespace

const char* statusWord(FitStatus status) {
  switch (status) {
    case FitStatus::Converged: return "ok";
    case FitStatus::Boundary: return "frontera";
    case FitStatus::NotIdentifiable: return "no_identificable";
    case FitStatus::NotConverged: break;
  }
  return "no";
}

SlopesModelFit fitSlopesModel(std::span<const PatientSeries> patients, int groups) {
  SlopesModelFit fit;
  fit.groups = groups;
  const int G = groups;

  // Counts, the centre of the values (for digits) and the facts the degrees
  // of freedom rest on: whether time varies within some patient of a group.
  std::vector<PatientSums> sums;
  sums.reserve(patients.size());
  std::vector<long> patientsPerGroup(G, 0);
  std::vector<bool> timeVariesInGroup(G, false);
  double valueSum = 0;
  for (const PatientSeries& p : patients) {
    if (p.visits.empty()) continue;
    if (p.group < 1 || p.group > G) return failure(fit, "un paciente tiene un grupo fuera de 1.." + std::to_string(G));
    fit.observations += static_cast<long>(p.visits.size());
    ++fit.patients;
    ++patientsPerGroup[p.group - 1];
    for (const Observation& o : p.visits) {
      valueSum += o.value;
      if (o.time != p.visits.front().time) timeVariesInGroup[p.group - 1] = true;
    }
  }

  // Coefficient names and degrees of freedom, known before any fit.
  const double N = static_cast<double>(fit.observations);
  const double m = static_cast<double>(fit.patients);
  bool timeWithin = false;
  for (int g = 0; g < G; ++g) timeWithin = timeWithin || timeVariesInGroup[g];
  int withinColumns = 0, betweenColumns = G - 1;
  (timeWithin ? withinColumns : betweenColumns) += 1;
  for (int g = 1; g < G; ++g) (timeVariesInGroup[g] ? withinColumns : betweenColumns) += 1;
  // Columns: the time column's stratum is "within" when time varies inside
  // any patient, an interaction's when it varies inside a patient of its group.
  const double dfBetween = m - betweenColumns - 1;
  const double dfWithin = N - m - withinColumns;
  const double dfIntercept = std::max(dfBetween, dfWithin);
  auto columnDf = [&](bool within) { return within ? dfWithin : dfBetween; };
  // Terms: grupo (between), tiempo, grupo:tiempo (within if any of its columns is).
  bool interactionWithin = false;
  for (int g = 1; g < G; ++g) interactionWithin = interactionWithin || timeVariesInGroup[g];
  double termBetween = m - (G - 1) - 1, termWithin = N - m;
  (timeWithin ? termWithin : termBetween) -= 1;
  (interactionWithin ? termWithin : termBetween) -= G - 1;
  fit.slopesNumDf = G - 1;
  fit.slopesDenDf = interactionWithin ? termWithin : termBetween;

  fit.fixed.push_back({"(Intercept)", kNaN, kNaN, dfIntercept, kNaN, kNaN});
  for (int g = 2; g <= G; ++g)
    fit.fixed.push_back({"grupo" + std::to_string(g), kNaN, kNaN, dfBetween, kNaN, kNaN});
  fit.fixed.push_back({"tiempo", kNaN, kNaN, columnDf(timeWithin), kNaN, kNaN});
  for (int g = 2; g <= G; ++g)
    fit.fixed.push_back({"grupo" + std::to_string(g) + ":tiempo", kNaN, kNaN,
                         columnDf(timeVariesInGroup[g - 1]), kNaN, kNaN});
  for (int g = 2; g <= G; ++g) fit.slopeDifferences.push_back(fit.fixed[G + g - 1]);

  for (int g = 0; g < G; ++g)
    if (patientsPerGroup[g] == 0)
      return failure(fit, "el grupo " + std::to_string(g + 1) + " no tiene datos");
  const double residualDf = N - 2.0 * G;
  if (!(residualDf > 0)) return failure(fit, "hay menos observaciones que efectos fijos");
  const double centre = valueSum / N;
  if (!std::isfinite(centre)) return failure(fit, "hay valores no finitos");

  for (const PatientSeries& p : patients) {
    if (p.visits.empty()) continue;
    PatientSums s{p.group - 1, 0, 0, 0, 0, 0, 0};
    for (const Observation& o : p.visits) {
      const double y = o.value - centre;
      s.n += 1;
      s.st += o.time;
      s.stt += o.time * o.time;
      s.zy0 += y;
      s.zy1 += o.time * y;
      s.yy += y * y;
    }
    sums.push_back(s);
  }
  std::sort(sums.begin(), sums.end(), [](const PatientSums& a, const PatientSums& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.n != b.n) return a.n < b.n;
    if (a.st != b.st) return a.st < b.st;
    return a.stt < b.stt;
  });
  std::vector<Pattern> patterns;
  for (const PatientSums& s : sums) {
    if (patterns.empty() || patterns.back().group != s.group || patterns.back().n != s.n ||
        patterns.back().st != s.st || patterns.back().stt != s.stt)
      patterns.push_back(Pattern{s.group, s.n, s.st, s.stt});
    Pattern& pt = patterns.back();
    pt.count += 1;
    const Vector2d zy(s.zy0, s.zy1);
    pt.sumZy += zy;
    pt.sumZyZy += zy * zy.transpose();
    pt.sumYy += s.yy;
  }

  Criterion criterion(std::move(patterns), G, residualDf);
  // Two starts, a large and a small relative covariance; the better optimum wins.
  Optimum best;
  for (const Theta& start : {Theta{1.0, 0.0, 1.0}, Theta{0.1, 0.0, 0.1}}) {
    Optimum o = minimize(criterion, start);
    fit.iterations += o.iterations;
    if (o.found && (!best.found || o.state.value < best.state.value)) best = std::move(o);
  }
  if (!best.found) return failure(fit, "la optimización no ha convergido");
  // Near a boundary the optimum may lie on it, where the criterion is flat to
  // rounding: the optimum with the intercept's or the slope's own factor held
  // at 0 is taken when it is as good to rounding.
  if (std::min(std::fabs(best.theta[0]), std::fabs(best.theta[2])) < 1e-2) {
    const double slack = 1e-10 * (1.0 + std::fabs(best.state.value));
    // With no intercept variance only b^2 + c^2 counts: c is held at 0 too.
    const double slope = std::hypot(best.theta[1], best.theta[2]);
    for (const auto& [start, free] :
         {std::pair{Theta{0.0, slope, 0.0}, std::array{false, true, false}},
          std::pair{Theta{best.theta[0], best.theta[1], 0.0}, std::array{true, true, false}}}) {
      Optimum o = minimize(criterion, start, free);
      fit.iterations += o.iterations;
      if (o.found && o.state.value <= best.state.value + slack) best = std::move(o);
    }
  }

  Theta th = best.theta;
  if (th[0] < 0) th[0] = -th[0], th[1] = -th[1];
  if (th[2] < 0) th[2] = -th[2];
  const Criterion::State& s = best.state;
  const double sigma2 = s.r2 / residualDf;
  const double sigma = std::sqrt(sigma2);
  fit.sdResidual = sigma;
  fit.sdIntercept = th[0] * sigma;
  const double slopeRel = std::hypot(th[1], th[2]);
  fit.sdSlope = slopeRel * sigma;
  fit.correlation = th[0] > 0 && slopeRel > 0 ? th[1] / slopeRel : 0.0;
  fit.status = th[0] < kBoundaryTolerance || th[2] < kBoundaryTolerance ? FitStatus::Boundary
                                                                          : FitStatus::Converged;
  fit.logLikelihoodReml =
      -0.5 * (s.value + residualDf * (1.0 + std::log(2.0 * kPi / residualDf)));

  // Back from cell means (a_g, s_g) to treatment contrasts; the groups'
  // estimates are independent, each with covariance sigma^2 H_g^-1.
  const Vector2d ref = s.beta[0];
  const Matrix2d refVar = sigma2 * s.hInverse[0];
  fit.fixed[0] = coefficient("(Intercept)", ref(0) + centre, refVar(0, 0), fit.fixed[0].df);
  fit.fixed[G] = coefficient("tiempo", ref(1), refVar(1, 1), fit.fixed[G].df);
  for (int g = 2; g <= G; ++g) {
    const Vector2d b = s.beta[g - 1];
    const Matrix2d v = sigma2 * s.hInverse[g - 1];
    Coefficient& mean = fit.fixed[g - 1];
    mean = coefficient(mean.name, b(0) - ref(0), v(0, 0) + refVar(0, 0), mean.df);
    Coefficient& slope = fit.fixed[G + g - 1];
    slope = coefficient(slope.name, b(1) - ref(1), v(1, 1) + refVar(1, 1), slope.df);
    fit.slopeDifferences[g - 2] = slope;
  }
  // F = d' Cov(d)^-1 d / (G - 1) with Cov(d) = sigma^2 (diag(h_g) + h_1 1 1'):
  // Sherman-Morrison.
  if (G >= 2) {
    const double h1 = s.hInverse[0](1, 1);
    double sumDD = 0, sumD = 0, sumInv = 0;
    for (int g = 2; g <= G; ++g) {
      const double hg = s.hInverse[g - 1](1, 1);
      const double d = s.beta[g - 1](1) - ref(1);
      sumDD += d * d / hg;
      sumD += d / hg;
      sumInv += 1.0 / hg;
    }
    const double quadratic = (sumDD - h1 * sumD * sumD / (1.0 + h1 * sumInv)) / sigma2;
    fit.slopesF = quadratic / (G - 1);
    fit.slopesP = snedecorUpperP(fit.slopesF, fit.slopesNumDf, fit.slopesDenDf);
  } else {
    fit.slopesF = fit.slopesP = kNaN;
  }
  return fit;
}

}  // namespace simensayo
