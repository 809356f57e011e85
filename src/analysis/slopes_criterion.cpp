/*
 * Evaluates the criterion in two passes over the frame's patterns. The first fills blocks_, h_ and
 * u_, from which each group's hInverse and beta are solved; the second combines these into the
 * gradient and Hessian. The three members are scratch that evaluate overwrites, so one object
 * cannot be evaluated on two threads at once. evaluateTheta maps theta to d, calls evaluate and
 * carries the derivatives back by the chain rule. The two const methods rebuild their blocks from
 * theta and do not read the scratch.
 */
#include "analysis/slopes_criterion.h"

#include <array>
#include <cmath>

namespace simensayo {
namespace {

using Eigen::Matrix2d;
using Eigen::Matrix3d;
using Eigen::Vector2d;
using Eigen::Vector3d;

// The symmetric 2x2 matrices are coordinated by D11, D12, D22 over the basis
// E_11, E_12 = e1 e2' + e2 e1', E_22.

// tr(X E_k Y E_l), k, l over the basis, for symmetric X and Y.
Matrix3d traceProducts(const Matrix2d& x, const Matrix2d& y) {
  Matrix3d b;
  b(0, 0) = x(0, 0) * y(0, 0);
  b(0, 1) = x(1, 0) * y(0, 0) + x(0, 0) * y(0, 1);
  b(0, 2) = x(1, 0) * y(0, 1);
  b(1, 1) = 2 * x(0, 1) * y(0, 1) + x(0, 0) * y(1, 1) + x(1, 1) * y(0, 0);
  b(1, 2) = x(1, 1) * y(1, 0) + x(0, 1) * y(1, 1);
  b(2, 2) = x(1, 1) * y(1, 1);
  b(1, 0) = b(0, 1);
  b(2, 0) = b(0, 2);
  b(2, 1) = b(1, 2);
  return b;
}

// tr(E_k X) for each k.
Vector3d traces(const Matrix2d& x) { return {x(0, 0), x(0, 1) + x(1, 0), x(1, 1)}; }

Vector2d basisTimes(int k, const Vector2d& v) {
  if (k == 0) return {v[0], 0.0};
  if (k == 1) return {v[1], v[0]};
  return {0.0, v[1]};
}

Matrix2d basis(int k) {
  Matrix2d e = Matrix2d::Zero();
  if (k == 0) e(0, 0) = 1;
  else if (k == 1) e(0, 1) = e(1, 0) = 1;
  else e(1, 1) = 1;
  return e;
}

Matrix2d inverse2(const Matrix2d& m, double det) {
  Matrix2d inv;
  inv << m(1, 1), -m(0, 1), -m(1, 0), m(0, 0);
  return inv / det;
}

// d(D11, D12, D22) / d(a, b, c).
Matrix3d jacobian(const Vector3d& t) {
  Matrix3d j;
  j << 2 * t[0], 0, 0, t[1], t[0], 0, 0, 2 * t[1], 2 * t[2];
  return j;
}

}  // namespace

// The frame is kept by reference and blocks_ is sized to its patterns here, so it must outlive
// this object with its patterns unchanged.
SlopesCriterion::SlopesCriterion(const SlopesFrame& frame)
    : frame_(frame),
      groups_(frame.groups),
      residualDf_(frame.residualDf()),
      h_(frame.groups),
      u_(frame.groups),
      blocks_(frame.patterns.size()) {}

bool SlopesCriterion::evaluate(const Vector3d& d, int order, State& s) {
  Matrix2d D;
  D << d[0], d[1], d[1], d[2];
  for (int g = 0; g < groups_; ++g) {
    h_[g].setZero();
    u_[g].setZero();
  }
  double logDetV = 0, yvy = 0;
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const SlopesPattern& pt = frame_.patterns[k];
    Matrix2d m;
    m << pt.n, pt.st, pt.st, pt.stt;
    // V^-1 = I - Z N Z' with N = D (I + M D)^-1 (Woodbury, singular D too).
    Matrix2d c = m * D;
    c(0, 0) += 1.0;
    c(1, 1) += 1.0;
    // |I + M D| equals |V| (Sylvester), so a 2x2 determinant replaces one as large as the
    // patient's number of visits. Visits at -1 and 1 with d = (1, 0, 0) give M = diag(2, 2) and
    // detC = 3; then N(0, 0) = 1/3 and W(0, 0) = 2 - 4/3 = 2/3.
    const double detC = c(0, 0) * c(1, 1) - c(0, 1) * c(1, 0);
    if (!(detC > 0)) return false;
    Matrix2d n = D * inverse2(c, detC);
    // N is symmetric but for rounding; traceProducts relies on the symmetry of W, which is built
    // from it.
    n(0, 1) = n(1, 0) = 0.5 * (n(0, 1) + n(1, 0));
    Block& b = blocks_[k];
    const Matrix2d mn = m * n;
    b.w = m - mn * m;
    b.w(1, 0) = b.w(0, 1);
    b.pb = Matrix2d::Identity() - mn;
    logDetV += pt.count * std::log(detC);
    h_[pt.group] += pt.count * b.w;
    u_[pt.group] += b.pb * pt.sumZy;
    // The elementwise product with the summed zy zy' gives the sum of zy' N zy over the pattern's
    // patients.
    yvy += pt.sumYy - n.cwiseProduct(pt.sumZyZy).sum();
  }
  s.hInverse.resize(groups_);
  s.beta.resize(groups_);
  double logDetH = 0, fitted = 0;
  for (int g = 0; g < groups_; ++g) {
    const Matrix2d& h = h_[g];
    const double det = h(0, 0) * h(1, 1) - h(0, 1) * h(1, 0);
    // Relative to the diagonal, so the time unit does not matter. A group whose visits share one
    // time has proportional columns and a zero determinant up to rounding.
    if (!(det > 1e-12 * h(0, 0) * h(1, 1)) || !std::isfinite(det)) return false;
    s.hInverse[g] = inverse2(h, det);
    s.beta[g] = s.hInverse[g] * u_[g];
    logDetH += std::log(det);
    fitted += u_[g].dot(s.beta[g]);
  }
  s.r2 = yvy - fitted;
  if (!(s.r2 > 0) || !std::isfinite(logDetV)) return false;
  s.value = logDetV + logDetH + residualDf_ * std::log(s.r2);
  // Order 0 has set value, r2, beta and hInverse; the derivatives in s stay as they were before
  // the call.
  if (order == 0) return std::isfinite(s.value);

  // The gradient: tr(R G_k) - (N - p) y'R G_k R y / r^2, with
  // tr(R G_k) = tr(E_k sum (W - W H^-1 W)) and y'R G_k R y = tr(E_k sum w w'),
  // w = Z'V^-1 (y - X beta) per patient.
  Matrix2d logPart = Matrix2d::Zero(), residual = Matrix2d::Zero();
  // For the Hessian: tr(R G_k R G_l) and y'R G_k R G_l R y.
  Matrix3d traceRGRG = Matrix3d::Zero(), yRGRGRy = Matrix3d::Zero();
  std::vector<std::array<Matrix2d, 3>> t(order >= 2 ? groups_ : 0);
  std::vector<Eigen::Matrix<double, 2, 3>> mg(order >= 2 ? groups_ : 0);
  for (int g = 0; g < static_cast<int>(t.size()); ++g) {
    t[g].fill(Matrix2d::Zero());
    mg[g].setZero();
  }
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const SlopesPattern& pt = frame_.patterns[k];
    const Block& b = blocks_[k];
    const Matrix2d& hInv = s.hInverse[pt.group];
    const Vector2d wb = b.w * s.beta[pt.group];
    const Vector2d pz = b.pb * pt.sumZy;
    const Vector2d sw = pz - pt.count * wb;
    // The sum of w w' over the pattern, with w = pb zy - W beta multiplied out so that only the
    // summed zy and zy zy' are needed.
    const Matrix2d sww = b.pb * pt.sumZyZy * b.pb.transpose() - pz * wb.transpose() - wb * pz.transpose() +
                         pt.count * wb * wb.transpose();
    const Matrix2d r = b.w * hInv * b.w;
    logPart += pt.count * (b.w - r);
    residual += sww;
    if (order < 2) continue;
    // Only what splits into a sum over patients; the terms that tie a group's patients together
    // need the finished t and mg and come after the loop.
    traceRGRG += pt.count * (traceProducts(b.w, b.w) - 2.0 * traceProducts(b.w, r));
    yRGRGRy += traceProducts(b.w, sww);
    for (int e = 0; e < 3; ++e) {
      t[pt.group][e] += pt.count * b.w * basis(e) * b.w;
      mg[pt.group].col(e) += b.w * basisTimes(e, sw);
    }
  }
  s.gradient = traces(logPart) - (residualDf_ / s.r2) * traces(residual);
  // beta minimises the residual, so its own change adds no first-order term.
  s.r2Gradient = -traces(residual);
  if (order < 2) return std::isfinite(s.value);

  for (int g = 0; g < groups_; ++g) {
    const Matrix2d& hInv = s.hInverse[g];
    std::array<Matrix2d, 3> uk;
    for (int e = 0; e < 3; ++e) uk[e] = hInv * t[g][e];
    for (int e = 0; e < 3; ++e)
      for (int f = 0; f < 3; ++f) traceRGRG(e, f) += (uk[e] * uk[f]).trace();
    yRGRGRy -= mg[g].transpose() * hInv * mg[g];
  }
  // The derivative of tr(R G_k) is -tr(R G_k R G_l); the rest is (N - p) log r^2 differentiated
  // twice.
  s.hessian =
      -traceRGRG + residualDf_ * (2.0 * yRGRGRy / s.r2 - s.r2Gradient * s.r2Gradient.transpose() / (s.r2 * s.r2));
  return std::isfinite(s.value) && s.hessian.allFinite();
}

// Positive semidefinite for real theta, the determinant being (a c)^2: (2, 1, 3) gives (4, 2, 10),
// of determinant 36. Flipping the sign of c, or of a and b together, gives the same D.
Vector3d relativeCovariance(const Vector3d& theta) {
  return {theta[0] * theta[0], theta[0] * theta[1], theta[1] * theta[1] + theta[2] * theta[2]};
}

namespace {

void toTheta(const Vector3d& theta, SlopesCriterion::State& s) {
  const Matrix3d j = jacobian(theta);
  // Copied because the gradient is overwritten next and the second-derivative terms still need it
  // in d.
  const Vector3d gradD = s.gradient;
  s.gradient = j.transpose() * gradD;
  s.r2Gradient = j.transpose() * s.r2Gradient;
  s.hessian = j.transpose() * s.hessian * j;
  // The second derivatives of D = L L' in theta.
  s.hessian(0, 0) += 2 * gradD[0];
  // D12 = a b gives the 1 at (a, b); the squares in D11 and D22 give the 2s on the diagonal.
  s.hessian(0, 1) += gradD[1];
  s.hessian(1, 0) += gradD[1];
  s.hessian(1, 1) += 2 * gradD[2];
  s.hessian(2, 2) += 2 * gradD[2];
}

}  // namespace

bool SlopesCriterion::evaluateTheta(const Vector3d& theta, int order, State& s) {
  if (!evaluate(relativeCovariance(theta), order, s)) return false;
  if (order >= 2) toTheta(theta, s);
  else if (order == 1) s.gradient = jacobian(theta).transpose() * s.gradient;
  return true;
}

// Only hInverse is read from s, so s must come from this same theta, but order 0 is enough.
CovarianceDerivatives SlopesCriterion::covarianceDerivatives(const Vector3d& theta, const State& s,
                                                             double sigma2) const {
  const Vector3d rel = relativeCovariance(theta);
  Matrix2d D;
  D << rel[0], rel[1], rel[1], rel[2];
  // Relative to sigma^2 first (V / sigma^2), scaled at the end: every term of
  // the information carries 1/sigma^4, P_k too.
  Eigen::Matrix4d kTrace = Eigen::Matrix4d::Zero(), traceHq = Eigen::Matrix4d::Zero();
  std::vector<std::array<Matrix2d, 4>> pk(groups_);
  for (auto& p : pk) p.fill(Matrix2d::Zero());
  for (size_t k = 0; k < frame_.patterns.size(); ++k) {
    const SlopesPattern& pt = frame_.patterns[k];
    const Matrix2d& hInv = s.hInverse[pt.group];
    Matrix2d m;
    m << pt.n, pt.st, pt.st, pt.stt;
    const Matrix2d c = Matrix2d::Identity() + m * D;
    const Matrix2d n = D * inverse2(c, c.determinant());
    const Matrix2d nm = n * m;
    Matrix2d w = m - m * nm;
    w(1, 0) = w(0, 1);
    const Matrix2d pb = Matrix2d::Identity() - m * n;
    // tr(V^-2) without forming V: in the example in evaluate, N M = diag(2/3, 0) gives 2 - 4/3 +
    // 4/9 = 10/9, as V has eigenvalues 3 and 1.
    const double traceV2 = pt.n - 2.0 * nm.trace() + (nm * nm).trace();
    const Matrix2d w2 = pb * m * pb.transpose();  // Z'V^-2 Z
    const Matrix2d r = w * hInv * w;
    kTrace.topLeftCorner<3, 3>() += pt.count * traceProducts(w, w);
    kTrace.block<3, 1>(0, 3) += pt.count * traces(w2);
    kTrace(3, 3) += pt.count * traceV2;
    traceHq.topLeftCorner<3, 3>() += pt.count * traceProducts(r, w);
    traceHq.block<3, 1>(0, 3) += pt.count * traces(w2 * hInv * w);
    traceHq(3, 3) += pt.count * (hInv * pb * w * pb.transpose()).trace();
    for (int e = 0; e < 3; ++e) pk[pt.group][e] += pt.count * w * basis(e) * w;
    pk[pt.group][3] += pt.count * w2;
  }
  kTrace.block<1, 3>(3, 0) = kTrace.block<3, 1>(0, 3).transpose();
  traceHq.block<1, 3>(3, 0) = traceHq.block<3, 1>(0, 3).transpose();
  // With the loop below this expands tr(R G_k R G_l), where G is the identity for sigma^2.
  Eigen::Matrix4d twiceInformation = kTrace - 2.0 * traceHq;
  for (int g = 0; g < groups_; ++g)
    for (int e = 0; e < 4; ++e)
      for (int f = 0; f < 4; ++f)
        twiceInformation(e, f) += (s.hInverse[g] * pk[g][e] * s.hInverse[g] * pk[g][f]).trace();

  const double scale = 1.0 / (sigma2 * sigma2);
  CovarianceDerivatives d;
  d.expectedInformation = 0.5 * scale * twiceInformation;
  d.informationScale = 0.5 * scale * kTrace.diagonal();
  const int p = 2 * groups_;
  d.p.assign(4, Eigen::MatrixXd::Zero(p, p));
  // Stored without the minus sign that the derivative of X'V^-1 X carries.
  for (int e = 0; e < 4; ++e)
    for (int g = 0; g < groups_; ++g) d.p[e].block<2, 2>(2 * g, 2 * g) = scale * pk[g][e];
  return d;
}

Eigen::MatrixXd SlopesCriterion::weightedSecondDerivatives(const Vector3d& theta, double sigma2,
                                                           const Eigen::MatrixXd& w) const {
  const Vector3d rel = relativeCovariance(theta);
  Matrix2d D;
  D << rel[0], rel[1], rel[1], rel[2];
  const int p = 2 * groups_;
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(p, p);
  for (const SlopesPattern& pt : frame_.patterns) {
    Matrix2d m;
    m << pt.n, pt.st, pt.st, pt.stt;
    const Matrix2d c = Matrix2d::Identity() + m * D;
    const Matrix2d n = D * inverse2(c, c.determinant());
    Matrix2d wz = m - m * n * m;  // Z'V^-1 Z
    wz(1, 0) = wz(0, 1);
    const Matrix2d pb = Matrix2d::Identity() - m * n;
    const Matrix2d w2 = pb * m * pb.transpose();  // Z'V^-2 Z
    // Per patient: W E_k W E_l W, W E_k W2, W2 E_l W and Z'V^-3 Z = pb W pb'.
    Matrix2d inner = Matrix2d::Zero();
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) inner += w(k, l) * basis(k) * wz * basis(l);
    Matrix2d q = wz * inner * wz;
    Matrix2d side = Matrix2d::Zero();
    // The last column of w serves both side terms, so w must be symmetric; w(3, 0) to w(3, 2) are
    // not read.
    for (int k = 0; k < 3; ++k) side += w(k, 3) * basis(k);
    q += wz * side * w2 + w2 * side * wz;
    q += w(3, 3) * pb * wz * pb.transpose();
    // No y enters q, so the patients of a pattern contribute equal terms.
    out.block<2, 2>(2 * pt.group, 2 * pt.group) += pt.count * q;
  }
  // V / sigma^2 throughout: Q carries 1/sigma^6.
  return out / (sigma2 * sigma2 * sigma2);
}

}  // namespace simensayo
