#include "analysis/mmrm_criterion.h"

#include <algorithm>
#include <cmath>

namespace simensayo {

using Eigen::MatrixXd;
using Eigen::VectorXd;

struct MmrmCriterion::Solved {
  MatrixXd sigma;
  std::vector<MatrixXd> inverse;  // per pattern, Sigma_P^-1 on its own visits
  double logDetPatterns = 0, logDetInformation = 0, rVr = 0;
  VectorXd beta, b;
  MatrixXd phi;
  // Per group, the V means at beta at covariates 0, then with covariates
  // the V slopes of each: C_g beta, C_g the group's design stacked over
  // (1, z) (MmrmCriterion::stacked).
  std::vector<VectorXd> mean;
  std::vector<std::vector<MatrixXd>> psi;  // psi[g][h] = C_g Phi C_h' (W V x W V)
};

struct MmrmCriterion::Parts {
  MatrixXd d;         // df = tr(D dSigma)
  MatrixXd hessian;   // in psi
  MatrixXd expected;  // 1/2 tr(R G_k R G_l)
  VectorXd scale;     // 1/2 tr(V^-1 G_k V^-1 G_k)
  // q[g][k] = sum_i in g w_i w_i' (x) A_i E_k A_i (W V x W V), w = (1, z)
  std::vector<std::vector<MatrixXd>> q;
};

namespace {

// The sum of (y_i - mu_i)(y_i - mu_i)' over a pattern's patients of a group,
// mu_i = mu_0 + sum_c z_ic mu_c (the blocks of the group's stacked means at
// the pattern's visits).
MatrixXd residualSpread(const MmrmPatternGroup& pg, const VectorXd& groupMean, const std::vector<int>& visits,
                        int allVisits, int covariates) {
  const Eigen::Index m = static_cast<Eigen::Index>(visits.size());
  VectorXd mu(m);
  for (Eigen::Index i = 0; i < m; ++i) mu[i] = groupMean[visits[i]];
  MatrixXd spread = pg.sumYy - pg.sumY * mu.transpose() - mu * pg.sumY.transpose() + pg.count * mu * mu.transpose();
  if (covariates == 0) return spread;
  std::vector<VectorXd> blocks(static_cast<size_t>(covariates) + 1);
  blocks[0] = mu;
  for (int c = 1; c <= covariates; ++c) {
    blocks[c].resize(m);
    for (Eigen::Index i = 0; i < m; ++i) blocks[c][i] = groupMean[c * allVisits + visits[i]];
    const MatrixXd cross = pg.sumYz.col(c - 1) * blocks[c].transpose();
    spread -= cross + cross.transpose();
  }
  for (int j = 0; j <= covariates; ++j)
    for (int k = 0; k <= covariates; ++k)
      if (j > 0 || k > 0) spread += pg.moment(j, k) * blocks[j] * blocks[k].transpose();
  return spread;
}

// sum_i w_ij (y_i - mu_i) over a pattern's patients of a group.
VectorXd residualSum(const MmrmPatternGroup& pg, const VectorXd& groupMean, const std::vector<int>& visits,
                     int allVisits, int covariates, int j) {
  const Eigen::Index m = static_cast<Eigen::Index>(visits.size());
  VectorXd mu(m);
  for (Eigen::Index i = 0; i < m; ++i) mu[i] = groupMean[visits[i]];
  if (covariates == 0) return pg.sumY - pg.count * mu;
  VectorXd out = (j == 0 ? pg.sumY : VectorXd(pg.sumYz.col(j - 1))) - pg.moment(j, 0) * mu;
  for (int c = 1; c <= covariates; ++c)
    for (Eigen::Index i = 0; i < m; ++i) out[i] -= pg.moment(j, c) * groupMean[c * allVisits + visits[i]];
  return out;
}

// The smallest ratio of a pattern's Cholesky diagonal elements the
// criterion evaluates at (a condition number of 1e14).
constexpr double kSmallestFactor = 1e-7;

// out(k, l) += weight tr(X E_k Y E_l) over a pattern's pairs, X and Y
// symmetric on the pattern's visits, E_k = e_a e_b' + e_b e_a' (e_a e_a' on
// the diagonal). The result is symmetric: only k >= l is summed, then mirrored.
template <class Pairs>
void addTraceProducts(const MatrixXd& x, const MatrixXd& y, const Pairs& pairs, double weight, MatrixXd& out) {
  for (size_t i = 0; i < pairs.size(); ++i) {
    const int a = pairs[i].a, b = pairs[i].b;
    for (size_t j = 0; j <= i; ++j) {
      const int c = pairs[j].a, d = pairs[j].b;
      double v = x(d, a) * y(b, c);
      if (c != d) v += x(c, a) * y(b, d);
      if (a != b) {
        v += x(d, b) * y(a, c);
        if (c != d) v += x(c, b) * y(a, d);
      }
      out(pairs[i].global, pairs[j].global) += weight * v;
      if (i != j) out(pairs[j].global, pairs[i].global) += weight * v;
    }
  }
}

}  // namespace

MmrmCriterion::MmrmCriterion(const MmrmFrame& frame)
    : frame_(frame),
      visits_(frame.visits()),
      groups_(frame.groups),
      parameters_(frame.visits() * (frame.visits() + 1) / 2),
      p_(frame.design.parameters()),
      covariates_(frame.design.covariates) {
  if (covariates_ > 0)
    for (int g = 0; g < groups_; ++g) {
      MatrixXd c(frame.design.cells[g].rows() + frame.design.covariateCells[g].rows(), p_);
      c << frame.design.cells[g], frame.design.covariateCells[g];
      stacked_.push_back(std::move(c));
    }
  for (const MmrmPattern& pt : frame.patterns) {
    std::vector<Pair> pairs;
    const int m = static_cast<int>(pt.visits.size());
    for (int a = 0; a < m; ++a)
      for (int b = 0; b <= a; ++b) pairs.push_back({a, b, covarianceIndex(pt.visits[a], pt.visits[b])});
    pairs_.push_back(std::move(pairs));
  }
}

bool MmrmCriterion::solve(const MatrixXd& sigma, Solved& s) const {
  const MmrmMeanDesign& design = frame_.design;
  const int V = visits_, G = groups_, W = covariates_ + 1;
  s.sigma = sigma;
  s.inverse.resize(frame_.patterns.size());
  s.logDetPatterns = 0;
  std::vector<MatrixXd> h(G, MatrixXd::Zero(W * V, W * V));
  std::vector<VectorXd> u(G, VectorXd::Zero(W * V));
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const MmrmPattern& pt = frame_.patterns[k];
    const Eigen::Index m = static_cast<Eigen::Index>(pt.visits.size());
    MatrixXd sub(m, m);
    for (Eigen::Index i = 0; i < m; ++i)
      for (Eigen::Index j = 0; j < m; ++j) sub(i, j) = sigma(pt.visits[i], pt.visits[j]);
    const Eigen::LLT<MatrixXd> llt(sub);
    if (llt.info() != Eigen::Success) return false;
    double logDet = 0, smallest = HUGE_VAL, largest = 0;
    for (Eigen::Index i = 0; i < m; ++i) {
      const double l = llt.matrixL()(i, i);
      if (!(l > 0)) return false;
      logDet += 2 * std::log(l);
      smallest = std::min(smallest, l);
      largest = std::max(largest, l);
    }
    // Past this a pattern's inverse has no digits left: the search is kept
    // short of it (a likelihood that grows without bound stops there).
    if (smallest < kSmallestFactor * largest) return false;
    s.logDetPatterns += pt.count * logDet;
    MatrixXd& inv = s.inverse[k];
    inv = llt.solve(MatrixXd::Identity(m, m));
    inv = 0.5 * (inv + inv.transpose()).eval();
    for (const MmrmPatternGroup& pg : pt.groups) {
      const VectorXd w = inv * pg.sumY;
      for (Eigen::Index i = 0; i < m; ++i) {
        u[pg.group][pt.visits[i]] += w[i];
        for (Eigen::Index j = 0; j < m; ++j) h[pg.group](pt.visits[i], pt.visits[j]) += pg.count * inv(i, j);
      }
      if (W == 1) continue;
      for (int c = 1; c < W; ++c) {
        const VectorXd wc = inv * pg.sumYz.col(c - 1);
        for (Eigen::Index i = 0; i < m; ++i) u[pg.group][c * V + pt.visits[i]] += wc[i];
      }
      for (int bj = 0; bj < W; ++bj)
        for (int bk = 0; bk < W; ++bk) {
          if (bj == 0 && bk == 0) continue;
          const double weight = pg.moment(bj, bk);
          for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < m; ++j)
              h[pg.group](bj * V + pt.visits[i], bk * V + pt.visits[j]) += weight * inv(i, j);
        }
    }
  }
  MatrixXd information = MatrixXd::Zero(p_, p_);
  s.b = VectorXd::Zero(p_);
  for (int g = 0; g < G; ++g) {
    const MatrixXd& c = stacked(g);
    information += c.transpose() * h[g] * c;
    s.b += c.transpose() * u[g];
  }
  const Eigen::LLT<MatrixXd> llt(information);
  if (llt.info() != Eigen::Success) return false;
  s.logDetInformation = 0;
  for (int i = 0; i < p_; ++i) {
    const double l = llt.matrixL()(i, i);
    if (!(l > 0)) return false;
    s.logDetInformation += 2 * std::log(l);
  }
  s.phi = llt.solve(MatrixXd::Identity(p_, p_));
  s.phi = 0.5 * (s.phi + s.phi.transpose()).eval();
  s.beta = s.phi * s.b;
  s.mean.resize(G);
  s.psi.assign(G, std::vector<MatrixXd>(G));
  for (int g = 0; g < G; ++g) {
    s.mean[g] = stacked(g) * s.beta;
    for (int k = 0; k < G; ++k)
      if (k == g || !design.cellMeans) s.psi[g][k] = stacked(g) * s.phi * stacked(k).transpose();
  }
  // r'V^-1 r from the residuals' own sums (not y'V^-1 y - b'beta, whose
  // terms grow with V^-1 and cancel where the covariance is next to singular).
  s.rVr = 0;
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const MmrmPattern& pt = frame_.patterns[k];
    const Eigen::Index m = static_cast<Eigen::Index>(pt.visits.size());
    for (const MmrmPatternGroup& pg : pt.groups) {
      if (covariates_ > 0) {
        const MatrixXd spread = residualSpread(pg, s.mean[pg.group], pt.visits, V, covariates_);
        s.rVr += (s.inverse[k].array() * spread.array()).sum();
        continue;
      }
      VectorXd mu(m);
      for (Eigen::Index i = 0; i < m; ++i) mu[i] = s.mean[pg.group][pt.visits[i]];
      const MatrixXd spread =
          pg.sumYy - pg.sumY * mu.transpose() - mu * pg.sumY.transpose() + pg.count * mu * mu.transpose();
      s.rVr += (s.inverse[k].array() * spread.array()).sum();
    }
  }
  return s.rVr >= 0;
}

// One pass over the patterns (in their own visits), then the groups' blocks.
// With A = Sigma_P^-1, n patients, B = A (sum_g n_g Psi_gg) A and
// W = sum_g A (sum_i (y_i - mu_g)(y_i - mu_g)') A:
//   D = sum_P (n A - B - W),
//   H_psi = sum_P tP(A, -n A + 2B + 2W) - sum_gh tr(Q_gk Psi_gh Q_hl Psi_hg)
//           - 2 sum_gh c_gk' Psi_gh c_hl,
//   I_psi = 1/2 [sum_P tP(A, n A - 2B) + sum_gh tr(Q_gk Psi_gh Q_hl Psi_hg)],
// tP(X, Y)_kl = tr(X E_k Y E_l), Q_gk = sum_P n_g A E_k A and
// c_gk = sum_P A E_k A (s_g - n_g mu_g), s_g the sum of the group's values.
//
// In whitened coordinates (Sigma = L (I + E) L', a pattern's covariance
// T (I + E) T' with T its visits' rows of L) the same sums hold with the
// pattern's G_k = T E_k T': A E_k A becomes M E_k M' with M = A T (m x V),
// and tr(A G_k Y G_l) becomes tr(T'A T E_k T'Y T E_l), every E_k over the V
// visits. Each pattern's view says which: its M, its A in the parameters'
// space (A itself, or T'A T), their pairs and where that space's indices go.
void MmrmCriterion::derivatives(const Solved& s, const std::vector<PatternView>& views, bool hessian, bool expected,
                                Parts& out) const {
  const int V = visits_, G = groups_, K = parameters_, W = covariates_ + 1;
  const bool groupsApart = frame_.design.cellMeans;
  const bool needQ = hessian || expected;
  out.d = MatrixXd::Zero(V, V);
  if (hessian) out.hessian = MatrixXd::Zero(K, K);
  if (expected) {
    out.expected = MatrixXd::Zero(K, K);
    out.scale = VectorXd::Zero(K);
  }
  if (needQ) out.q.assign(G, std::vector<MatrixXd>(K, MatrixXd::Zero(W * V, W * V)));
  std::vector<MatrixXd> c(hessian ? G : 0, MatrixXd::Zero(W * V, K));

  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const MmrmPattern& pt = frame_.patterns[k];
    const PatternView& view = views[k];
    const std::vector<Pair>& pairs = *view.pairs;
    const MatrixXd& mm = *view.m;  // m x d
    const MatrixXd& a = *view.a;   // d x d
    const Eigen::Index m = mm.rows(), dim = a.rows();
    auto global = [&](Eigen::Index i) { return pt.visits[i]; };
    // M' X M; A X A in the covariance's elements (A symmetric).
    auto sandwich = [&](const MatrixXd& x) -> MatrixXd {
      if (view.own) return a * x * a;
      return mm.transpose() * x * mm;
    };
    MatrixXd weightedPsi = MatrixXd::Zero(m, m), w = MatrixXd::Zero(dim, dim);
    for (const MmrmPatternGroup& pg : pt.groups) {
      if (W == 1) {
        // Without covariates: the pattern's own sums.
        VectorXd mu(m);
        for (Eigen::Index i = 0; i < m; ++i) mu[i] = s.mean[pg.group][global(i)];
        for (Eigen::Index i = 0; i < m; ++i)
          for (Eigen::Index j = 0; j < m; ++j)
            weightedPsi(i, j) += pg.count * s.psi[pg.group][pg.group](global(i), global(j));
        const MatrixXd spread =
            pg.sumYy - pg.sumY * mu.transpose() - mu * pg.sumY.transpose() + pg.count * mu * mu.transpose();
        w += sandwich(spread);
        if (hessian) {
          const VectorXd residual = pg.sumY - pg.count * mu;
          const VectorXd wbar = view.own ? VectorXd(a * residual) : VectorXd(mm.transpose() * residual);
          for (const Pair& pr : pairs)
            for (Eigen::Index i = 0; i < m; ++i) {
              double v = mm(i, pr.a) * wbar[pr.b];
              if (pr.a != pr.b) v += mm(i, pr.b) * wbar[pr.a];
              c[pg.group](global(i), pr.global) += v;
            }
        }
        if (needQ)
          for (const Pair& pr : pairs) {
            MatrixXd& q = out.q[pg.group][pr.global];
            for (Eigen::Index i = 0; i < m; ++i)
              for (Eigen::Index j = 0; j < m; ++j) {
                double v = mm(i, pr.a) * mm(j, pr.b);
                if (pr.a != pr.b) v += mm(i, pr.b) * mm(j, pr.a);
                q(global(i), global(j)) += pg.count * v;
              }
          }
        continue;
      }
      // With covariates: the moments of w = (1, z) in the blocks.
      const MatrixXd& groupPsi = s.psi[pg.group][pg.group];
      for (int bj = 0; bj < W; ++bj)
        for (int bk = 0; bk < W; ++bk) {
          const double weight = pg.moment(bj, bk);
          for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < m; ++j)
              weightedPsi(i, j) += weight * groupPsi(bj * V + global(i), bk * V + global(j));
        }
      w += sandwich(residualSpread(pg, s.mean[pg.group], pt.visits, V, covariates_));
      if (hessian)
        for (int bj = 0; bj < W; ++bj) {
          const VectorXd residual = residualSum(pg, s.mean[pg.group], pt.visits, V, covariates_, bj);
          const VectorXd wbar = view.own ? VectorXd(a * residual) : VectorXd(mm.transpose() * residual);
          for (const Pair& pr : pairs)
            for (Eigen::Index i = 0; i < m; ++i) {
              double v = mm(i, pr.a) * wbar[pr.b];
              if (pr.a != pr.b) v += mm(i, pr.b) * wbar[pr.a];
              c[pg.group](bj * V + global(i), pr.global) += v;
            }
        }
      if (needQ)
        for (const Pair& pr : pairs) {
          MatrixXd& q = out.q[pg.group][pr.global];
          for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < m; ++j) {
              double v = mm(i, pr.a) * mm(j, pr.b);
              if (pr.a != pr.b) v += mm(i, pr.b) * mm(j, pr.a);
              for (int bj = 0; bj < W; ++bj)
                for (int bk = 0; bk < W; ++bk) q(bj * V + global(i), bk * V + global(j)) += pg.moment(bj, bk) * v;
            }
        }
    }
    const MatrixXd b = sandwich(weightedPsi);
    const MatrixXd dPart = pt.count * a - b - w;
    for (Eigen::Index i = 0; i < dim; ++i)
      for (Eigen::Index j = 0; j < dim; ++j) out.d(view.place[i], view.place[j]) += dPart(i, j);
    if (hessian) addTraceProducts(a, -pt.count * a + 2.0 * b + 2.0 * w, pairs, 1.0, out.hessian);
    if (expected) {
      addTraceProducts(a, pt.count * a - 2.0 * b, pairs, 0.5, out.expected);
      for (const Pair& pr : pairs) {
        double v = a(pr.b, pr.a) * a(pr.b, pr.a);
        if (pr.a != pr.b) v += 2 * a(pr.a, pr.a) * a(pr.b, pr.b) + a(pr.a, pr.b) * a(pr.b, pr.a);
        out.scale[pr.global] += 0.5 * pt.count * v;
      }
    }
  }
  if (!needQ) return;

  for (int g = 0; g < G; ++g)
    for (int h = 0; h < G; ++h) {
      if (groupsApart && g != h) continue;
      std::vector<MatrixXd> fg(K), fh(K);
      for (int k = 0; k < K; ++k) {
        fg[k] = out.q[g][k] * s.psi[g][h];
        fh[k] = g == h ? fg[k] : MatrixXd(out.q[h][k] * s.psi[h][g]);
      }
      for (int k = 0; k < K; ++k)
        for (int l = 0; l <= k; ++l) {
          const double t = (fg[k].array() * fh[l].transpose().array()).sum();
          const double tt = k == l || g == h ? t : (fg[l].array() * fh[k].transpose().array()).sum();
          if (hessian) {
            out.hessian(k, l) -= t;
            if (k != l) out.hessian(l, k) -= tt;
          }
          if (expected) {
            out.expected(k, l) += 0.5 * t;
            if (k != l) out.expected(l, k) += 0.5 * tt;
          }
        }
      if (hessian) out.hessian -= 2.0 * c[g].transpose() * s.psi[g][h] * c[h];
    }
  if (hessian) out.hessian = 0.5 * (out.hessian + out.hessian.transpose()).eval();
  if (expected) out.expected = 0.5 * (out.expected + out.expected.transpose()).eval();
}

// The patterns in the covariance's own elements: M = A, on their own visits.
std::vector<MmrmCriterion::PatternView> MmrmCriterion::psiViews(const Solved& s) const {
  std::vector<PatternView> views(frame_.patterns.size());
  for (size_t k = 0; k < views.size(); ++k) {
    views[k].m = &s.inverse[k];
    views[k].a = &s.inverse[k];
    views[k].pairs = &pairs_[k];
    views[k].place = frame_.patterns[k].visits;
    views[k].own = true;
  }
  return views;
}

// The patterns in the coordinates whitened by Sigma = L L': T the pattern's
// rows of L, M = A T = R^-1 Q' from T' = Q R (Householder), T'A T = Q Q' (the
// projection on the pattern's visits, the identity for a complete one), so
// that neither needs A's digits when Sigma is next to singular.
std::vector<MmrmCriterion::PatternView> MmrmCriterion::whitenedViews(const Solved& s, Whitening& w) const {
  const int V = visits_;
  const MatrixXd l = Eigen::LLT<MatrixXd>(s.sigma).matrixL();
  w.m.resize(frame_.patterns.size());
  w.a.resize(frame_.patterns.size());
  if (w.pairs.empty())
    for (int a = 0; a < V; ++a)
      for (int b = 0; b <= a; ++b) w.pairs.push_back({a, b, covarianceIndex(a, b)});
  std::vector<int> all(static_cast<size_t>(V));
  for (int v = 0; v < V; ++v) all[static_cast<size_t>(v)] = v;
  std::vector<PatternView> views(frame_.patterns.size());
  for (size_t k = 0; k < views.size(); ++k) {
    const MmrmPattern& pt = frame_.patterns[k];
    const Eigen::Index m = static_cast<Eigen::Index>(pt.visits.size());
    MatrixXd tT(V, m);  // T'
    for (Eigen::Index i = 0; i < m; ++i) tT.col(i) = l.row(pt.visits[i]).transpose();
    const Eigen::HouseholderQR<MatrixXd> qr(tT);
    const MatrixXd q = qr.householderQ() * MatrixXd::Identity(V, m);
    const MatrixXd r = qr.matrixQR().topRows(m).triangularView<Eigen::Upper>();
    // M = R^-1 Q' (m x V).
    w.m[k] = r.triangularView<Eigen::Upper>().solve(q.transpose());
    w.a[k] = q * q.transpose();
    views[k].m = &w.m[k];
    views[k].a = &w.a[k];
    views[k].pairs = &w.pairs;
    views[k].place = all;
  }
  return views;
}

namespace {

VectorXd psiOf(const MatrixXd& d) {
  const int V = static_cast<int>(d.rows());
  VectorXd g(V * (V + 1) / 2);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b) g[covarianceIndex(a, b)] = a == b ? d(a, a) : 2 * d(a, b);
  return g;
}

}  // namespace

bool MmrmCriterion::evaluateCovariance(const MatrixXd& sigma, int order, State& st) const {
  Solved s;
  if (!solve(sigma, s)) return false;
  st.value = s.logDetPatterns + s.logDetInformation + s.rVr;
  st.sigma = sigma;
  st.beta = s.beta;
  st.phi = s.phi;
  if (!std::isfinite(st.value)) return false;
  if (order == 0) return true;
  Parts parts;
  derivatives(s, psiViews(s), order >= 2, false, parts);
  st.psiGradient = psiOf(parts.d);
  st.gradient = st.psiGradient;
  if (order >= 2) {
    st.psiHessian = parts.hessian;
    st.hessian = parts.hessian;
  }
  return st.gradient.allFinite() && (order < 2 || st.hessian.allFinite());
}

Eigen::MatrixXd covarianceFromTheta(const VectorXd& theta, int visits) {
  MatrixXd l = MatrixXd::Zero(visits, visits);
  for (int a = 0; a < visits; ++a)
    for (int b = 0; b <= a; ++b) {
      const double t = theta[covarianceIndex(a, b)];
      l(a, b) = a == b ? std::exp(t) : t;
    }
  return l * l.transpose();
}

Eigen::VectorXd thetaFromCovariance(const MatrixXd& sigma) {
  const int V = static_cast<int>(sigma.rows());
  const MatrixXd l = Eigen::LLT<MatrixXd>(sigma).matrixL();
  VectorXd theta(V * (V + 1) / 2);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b) theta[covarianceIndex(a, b)] = a == b ? std::log(l(a, a)) : l(a, b);
  return theta;
}

bool MmrmCriterion::evaluate(const VectorXd& theta, int order, State& st) const {
  const int V = visits_, K = parameters_;
  MatrixXd l = MatrixXd::Zero(V, V);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b) {
      const double t = theta[covarianceIndex(a, b)];
      l(a, b) = a == b ? std::exp(t) : t;
    }
  if (!l.allFinite()) return false;
  if (!evaluateCovariance(l * l.transpose(), order, st)) return false;
  if (order == 0) return true;
  // d Sigma_ab / d L_cd = delta_ac L_bd + delta_bc L_ad, times L_cc for the
  // log of a diagonal element.
  MatrixXd j = MatrixXd::Zero(K, K);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b)
      for (int c = 0; c < V; ++c)
        for (int d = 0; d <= c; ++d) {
          double v = (a == c ? l(b, d) : 0.0) + (b == c ? l(a, d) : 0.0);
          if (c == d) v *= l(c, c);
          j(covarianceIndex(a, b), covarianceIndex(c, d)) = v;
        }
  st.gradient = j.transpose() * st.psiGradient;
  if (order < 2) return st.gradient.allFinite();
  // The second derivatives of tr(D L L') with D held: 2 D_ce delta_df in L,
  // plus the log's own term on the diagonal.
  MatrixXd d(V, V);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b) {
      const double g = st.psiGradient[covarianceIndex(a, b)];
      d(a, b) = d(b, a) = a == b ? g : 0.5 * g;
    }
  const MatrixXd dl = d * l;
  MatrixXd second = MatrixXd::Zero(K, K);
  for (int c = 0; c < V; ++c)
    for (int dd = 0; dd <= c; ++dd)
      for (int e = dd; e < V; ++e) {
        double v = 2 * d(c, e);
        if (c == dd) v *= l(c, c);
        if (e == dd) v *= l(e, e);
        second(covarianceIndex(c, dd), covarianceIndex(e, dd)) += v;
      }
  for (int c = 0; c < V; ++c) second(covarianceIndex(c, c), covarianceIndex(c, c)) += 2 * dl(c, c) * l(c, c);
  st.hessian = j.transpose() * st.psiHessian * j + second;
  st.hessian = 0.5 * (st.hessian + st.hessian.transpose()).eval();
  return st.hessian.allFinite();
}

bool MmrmCriterion::evaluateWhitened(const MatrixXd& sigma, State& st) const {
  Solved s;
  if (!solve(sigma, s)) return false;
  st.value = s.logDetPatterns + s.logDetInformation + s.rVr;
  st.sigma = sigma;
  st.beta = s.beta;
  st.phi = s.phi;
  if (!std::isfinite(st.value)) return false;
  Whitening whitening;
  Parts parts;
  derivatives(s, whitenedViews(s, whitening), true, false, parts);
  st.gradient = psiOf(parts.d);
  st.hessian = parts.hessian;
  st.psiGradient.resize(0);
  st.psiHessian.resize(0, 0);
  return st.gradient.allFinite() && st.hessian.allFinite();
}

CovarianceDerivatives MmrmCriterion::covarianceDerivatives(const State& st, bool whitened) const {
  Solved s;
  CovarianceDerivatives out;
  if (!solve(st.sigma, s)) return out;
  Whitening whitening;
  Parts parts;
  derivatives(s, whitened ? whitenedViews(s, whitening) : psiViews(s), false, true, parts);
  out.expectedInformation = parts.expected;
  out.informationScale = parts.scale;
  out.p.assign(parameters_, MatrixXd::Zero(p_, p_));
  for (int k = 0; k < parameters_; ++k)
    for (int g = 0; g < groups_; ++g) {
      const MatrixXd& c = stacked(g);
      out.p[k] += c.transpose() * parts.q[g][k] * c;
    }
  return out;
}

Eigen::MatrixXd MmrmCriterion::weightedSecondDerivatives(const State& st, const MatrixXd& w, bool whitened) const {
  Solved s;
  MatrixXd out = MatrixXd::Zero(p_, p_);
  if (!solve(st.sigma, s)) return out;
  Whitening whitening;
  const std::vector<PatternView> views = whitened ? whitenedViews(s, whitening) : psiViews(s);
  const int V = visits_, W = covariates_ + 1;
  std::vector<MatrixXd> perGroup(groups_, MatrixXd::Zero(W * V, W * V));
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const MmrmPattern& pt = frame_.patterns[k];
    const PatternView& view = views[k];
    const std::vector<Pair>& pairs = *view.pairs;
    const MatrixXd& a = *view.a;
    const Eigen::Index m = view.m->rows(), dim = a.rows();
    // sum_kl w_kl E_k A E_l in the parameters' space: E_k A E_l has A_jm at
    // (i, n) for each (i, j) of k and (m, n) of l.
    MatrixXd inner = MatrixXd::Zero(dim, dim);
    for (const Pair& k1 : pairs)
      for (const Pair& k2 : pairs) {
        const double wt = w(k1.global, k2.global);
        if (wt == 0) continue;
        const int ij[2][2] = {{k1.a, k1.b}, {k1.b, k1.a}};
        const int mn[2][2] = {{k2.a, k2.b}, {k2.b, k2.a}};
        for (int x = 0; x < (k1.a == k1.b ? 1 : 2); ++x)
          for (int y = 0; y < (k2.a == k2.b ? 1 : 2); ++y) inner(ij[x][0], mn[y][1]) += wt * a(ij[x][1], mn[y][0]);
      }
    const MatrixXd z = view.own ? MatrixXd(a * inner * a) : MatrixXd(*view.m * inner * view.m->transpose());
    for (const MmrmPatternGroup& pg : pt.groups)
      for (int bj = 0; bj < W; ++bj)
        for (int bk = 0; bk < W; ++bk) {
          const double weight = bj == 0 && bk == 0 ? pg.count : pg.moment(bj, bk);
          for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < m; ++j)
              perGroup[pg.group](bj * V + pt.visits[i], bk * V + pt.visits[j]) += weight * z(i, j);
        }
  }
  for (int g = 0; g < groups_; ++g) {
    const MatrixXd& c = stacked(g);
    out += c.transpose() * perGroup[g] * c;
  }
  return out;
}

Eigen::MatrixXd MmrmCriterion::weightedFirstDerivatives(const State& st, const VectorXd& c) const {
  Solved s;
  MatrixXd out = MatrixXd::Zero(p_, p_);
  if (!solve(st.sigma, s)) return out;
  const int V = visits_, W = covariates_ + 1;
  MatrixXd weights(V, V);
  for (int a = 0; a < V; ++a)
    for (int b = 0; b <= a; ++b) weights(a, b) = weights(b, a) = c[covarianceIndex(a, b)];
  std::vector<MatrixXd> perGroup(groups_, MatrixXd::Zero(W * V, W * V));
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const MmrmPattern& pt = frame_.patterns[k];
    const Eigen::Index m = static_cast<Eigen::Index>(pt.visits.size());
    MatrixXd sub(m, m);
    for (Eigen::Index i = 0; i < m; ++i)
      for (Eigen::Index j = 0; j < m; ++j) sub(i, j) = weights(pt.visits[i], pt.visits[j]);
    const MatrixXd z = s.inverse[k] * sub * s.inverse[k];
    for (const MmrmPatternGroup& pg : pt.groups)
      for (int bj = 0; bj < W; ++bj)
        for (int bk = 0; bk < W; ++bk) {
          const double weight = bj == 0 && bk == 0 ? pg.count : pg.moment(bj, bk);
          for (Eigen::Index i = 0; i < m; ++i)
            for (Eigen::Index j = 0; j < m; ++j)
              perGroup[pg.group](bj * V + pt.visits[i], bk * V + pt.visits[j]) += weight * z(i, j);
        }
  }
  for (int g = 0; g < groups_; ++g) {
    const MatrixXd& cells = stacked(g);
    out += cells.transpose() * perGroup[g] * cells;
  }
  return out;
}

}  // namespace simensayo
