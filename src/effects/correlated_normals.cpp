/*
 * Draws normal effects with a given covariance matrix, one row per case. Generar reduces the
 * matrix to the effects that have any variance, decomposes that block with jacobi, and builds a
 * factor L with L times its transpose equal to the block; independent normals multiplied by L then
 * have the wanted covariance. The engine belongs to the generator, so successive calls continue
 * one random stream and their order affects the values. The factory gives each generator it
 * creates its own seed, and eigenvalues uses the same decomposition on its own.
 */
#include "effects/correlated_normals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/interruption.h"
#include "common/run_error.h"
#include "numerics/message_numbers.h"

namespace simensayo {
namespace {

// xoshiro256** seeded through splitmix64.
class Engine {
 public:
  explicit Engine(uint64_t seed) {
    // The four words come from four different inputs to a one-to-one mixing, so at most one can be
    // 0. The generator needs this, as it would stay at zero from an all-zero state.
    for (uint64_t& s : s_) {
      seed += 0x9E3779B97F4A7C15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      s = z ^ (z >> 31);
    }
  }
  uint64_t next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  // (0, 1]: never 0, so its logarithm is finite.
  double uniformOpen() { return static_cast<double>((next() >> 11) + 1) * 0x1.0p-53; }

  // Standard normal values, both of each Box-Muller pair.
  double normal() {
    // The second value of the last pair is handed out before new uniforms are drawn, so two calls
    // use two uniforms.
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    // Radius and angle are drawn in separate statements, which fixes the order of the two draws
    // and so the sequence for a seed.
    double r = std::sqrt(-2.0 * std::log(uniformOpen()));
    double angle = 6.283185307179586 * uniformOpen();
    spare_ = r * std::sin(angle);
    hasSpare_ = true;
    return r * std::cos(angle);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
  double spare_ = 0;
  bool hasSpare_ = false;
};

struct Decomposition {
  std::vector<double> values;   // m eigenvalues
  std::vector<double> vectors;  // m x m, column k the k-th eigenvector
};

// Cyclic Jacobi rotations on a dense symmetric m x m matrix.
Decomposition jacobi(std::vector<double> a, int m) {
  std::vector<double> v(static_cast<size_t>(m) * m, 0.0);
  // Starts as the identity; each rotation below is multiplied into it, which leaves the
  // eigenvectors in its columns.
  for (int i = 0; i < m; ++i) v[static_cast<size_t>(i) * m + i] = 1.0;
  auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(i) * m + j]; };
  auto V = [&](int i, int j) -> double& { return v[static_cast<size_t>(i) * m + j]; };
  double scale = 0;
  for (double x : a) scale = std::max(scale, std::fabs(x));
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int p = 0; p < m; ++p)
      for (int q = p + 1; q < m; ++q) off = std::max(off, std::fabs(A(p, q)));
    // Stops once the largest off-diagonal element is negligible beside the largest element of the
    // input; the absolute bound covers a zero matrix. The sweep count limits the work if this is
    // never reached.
    if (off <= 1e-300 || off <= 1e-16 * scale) break;
    for (int p = 0; p < m; ++p) {
      for (int q = p + 1; q < m; ++q) {
        double apq = A(p, q);
        if (apq == 0.0) continue;
        double theta = (A(q, q) - A(p, p)) / (2.0 * apq);
        // The tangent of the smaller of the two angles that make A(p, q) zero. For the matrix 2 1
        // / 1 2, theta is 0, t is 1 and c = s = 0.7071, which leaves 1 and 3 on the diagonal.
        double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        double c = 1.0 / std::sqrt(t * t + 1.0);
        double s = t * c;
        // Columns p and q are rotated first, then rows p and q of that result. Both are needed to
        // keep the matrix symmetric and its eigenvalues unchanged.
        for (int k = 0; k < m; ++k) {
          double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < m; ++k) {
          double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < m; ++k) {
          double vkp = V(k, p), vkq = V(k, q);
          V(k, p) = c * vkp - s * vkq;
          V(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  Decomposition d;
  d.values.resize(m);
  // The eigenvalues are not sorted; values[k] belongs to column k of vectors.
  for (int i = 0; i < m; ++i) d.values[i] = A(i, i);
  d.vectors = std::move(v);
  return d;
}

// The effects whose row of the symmetric matrix holds anything but zeros;
// the others have variance 0 and stay 0.
std::vector<int32_t> activeEffects(const Matrix& m, int32_t n) {
  std::vector<int32_t> active;
  for (int32_t i = 1; i <= n; ++i) {
    bool any = false;
    // Only the upper triangle is read, with indices from 1, so the caller need not fill the lower
    // one.
    for (int32_t j = 1; j <= n && !any; ++j) any = (i <= j ? m(i, j) : m(j, i)) != 0.0;
    if (any) active.push_back(i);
  }
  return active;
}

std::vector<double> symmetricBlock(const Matrix& m, const std::vector<int32_t>& active) {
  int k = static_cast<int>(active.size());
  std::vector<double> a(static_cast<size_t>(k) * k);
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      int32_t i = active[r], j = active[c];
      a[static_cast<size_t>(r) * k + c] = i <= j ? m(i, j) : m(j, i);
    }
  return a;
}

void checkShape(const Matrix& dispersion, const Matrix& effects, int32_t n, int32_t cases) {
  // Larger matrices are accepted; only the first n effects and the first cases rows are then used.
  if (n < 0 || cases < 0 || dispersion.upperRow() < n || dispersion.upperColumn() < n || effects.upperRow() < cases ||
      effects.upperColumn() < n)
    fail(ErrorKind::SubscriptOutOfRange, u"las matrices del generador no tienen el tamaño pedido");
}

class JacobiNormalGenerator final : public GeneradorNormals {
 public:
  explicit JacobiNormalGenerator(uint64_t seed) : engine_(seed) {}

  void Generar(int, int32_t n, int32_t cases, Matrix& dispersion, Matrix& effects, int16_t&) override {
    checkShape(dispersion, effects, n, cases);
    std::vector<int32_t> active = activeEffects(dispersion, n);
    int k = static_cast<int>(active.size());
    std::vector<double> block = symmetricBlock(dispersion, active);
    // Checked before the decomposition, whose comparisons and stopping test mean nothing with NaN
    // or infinity.
    for (double x : block)
      if (!std::isfinite(x)) fail(ErrorKind::InvalidArgument, u"la matriz de dispersión tiene un valor no finito");
    Decomposition d = jacobi(block, k);

    double largest = 0;
    for (double l : d.values) largest = std::max(largest, std::fabs(l));
    // Relative to the largest eigenvalue but never under 1e-9: with a largest of 400 it is 4e-7.
    // Rounding can turn a true 0 slightly negative, and this margin keeps such a matrix
    // acceptable.
    double tolerance = 1e-9 * std::max(1.0, largest);
    // L = V sqrt(Lambda), keeping only the columns of positive eigenvalues.
    std::vector<std::vector<double>> columns;
    for (int c = 0; c < k; ++c) {
      double l = d.values[c];
      if (l < -tolerance) {
        fail(ErrorKind::InvalidArgument,
             u"la matriz de dispersión no es una matriz de covarianzas (tiene el autovalor "
             u"negativo " +
                 messageNumber(l) + u"); revise las correlaciones");
      }
      // An eigenvalue within the margin counts as 0 and adds no column. The covariance 4 2 / 2 1
      // has eigenvalues 5 and 0, so one column remains, (2, 1) up to sign, and the effects are 2z
      // and z.
      if (l <= tolerance) continue;
      std::vector<double> col(k);
      double root = std::sqrt(l);
      for (int r = 0; r < k; ++r) col[r] = d.vectors[static_cast<size_t>(r) * k + c] * root;
      columns.push_back(std::move(col));
    }

    // One normal per kept column, not per effect, so the rank of the matrix decides how many draws
    // a case takes.
    std::vector<double> z(columns.size());
    for (int32_t i = 1; i <= cases; ++i) {
      // Looks for an interruption once in 4096 cases.
      if ((i & 0xFFF) == 0) throwIfInterrupted();
      for (double& x : z) x = engine_.normal();
      for (int r = 0; r < k; ++r) {
        double sum = 0;
        for (size_t c = 0; c < columns.size(); ++c) sum += columns[c][r] * z[c];
        // active maps the block's row back to the effect's number. Columns of inactive effects are
        // not written, so they keep what the caller's matrix holds.
        effects(i, active[r]) = sum;
      }
    }
  }

 private:
  Engine engine_;
};

}  // namespace

std::unique_ptr<GeneradorNormals> JacobiGeneratorFactory::create() {
  // The generator takes the current seed and the factory then advances it, wrapping at 64 bits, so
  // the n-th generator's seed depends only on the starting seed and n.
  uint64_t seed = nextSeed_;
  nextSeed_ = nextSeed_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return std::make_unique<JacobiNormalGenerator>(seed);
}

std::vector<double> eigenvalues(const Matrix& m, int32_t n) {
  std::vector<int32_t> all;
  // Takes all n effects, including those with zero rows, so the result has n values in ascending
  // order. m must hold at least n rows and columns.
  for (int32_t i = 1; i <= n; ++i) all.push_back(i);
  Decomposition d = jacobi(symmetricBlock(m, all), n);
  std::sort(d.values.begin(), d.values.end());
  return d.values;
}

}  // namespace simensayo
