/*
 * Checks correlated normal draws by their sample moments, at singular and impossible matrices, and
 * for repeatability. Each test fills a dispersion matrix above and on its diagonal and hands it to
 * generate(), which has a freshly seeded generator write one row of effects per case. Cases and
 * effects count from 1, so row 0 and column 0 of the result must stay 0.
 */
#include "effects/correlated_normals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/run_error.h"
#include "effects/dispersion_matrix.h"

namespace simensayo {
namespace {

// Indexed from 1 like the matrices, so size 4 holds at most three effects.
struct Moments {
  double mean[4] = {};
  double cov[4][4] = {};
};

Moments sample(const Matrix& effects, int n, int cases) {
  Moments m;
  for (int i = 1; i <= cases; ++i)
    for (int v = 1; v <= n; ++v) m.mean[v] += effects(i, v) / cases;
  // The covariances need the finished means, hence a second pass. Dividing by cases - 1 requires
  // at least two cases.
  for (int i = 1; i <= cases; ++i)
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= n; ++b)
        m.cov[a][b] += (effects(i, a) - m.mean[a]) * (effects(i, b) - m.mean[b]) / (cases - 1);
  return m;
}

// A new factory per call restarts the draws, so equal seeds repeat them. The caller sizes the
// effects matrix.
void generate(Matrix& dispersion, Matrix& effects, int n, int cases, uint64_t seed = 7) {
  JacobiGeneratorFactory factory(seed);
  int16_t kind = kCorrelationKind;
  factory.create()->Generar(0, n, cases, dispersion, effects, kind);
}

TEST(GeneradorNormals, DrawsWithTheCovarianceOfTheUpperTriangle) {
  const int cases = 200000;
  Matrix d(3, 3);
  d(1, 1) = 1.0;
  d(2, 2) = 1.0;
  d(3, 3) = 1.0;
  d(1, 2) = 0.6;
  d(1, 3) = -0.3;
  d(2, 3) = 0.2;
  Matrix e(cases, 3);
  generate(d, e, 3, cases);
  Moments m = sample(e, 3, cases);
  const double expected[4][4] = {{}, {0, 1, 0.6, -0.3}, {0, 0.6, 1, 0.2}, {0, -0.3, 0.2, 1}};
  for (int a = 1; a <= 3; ++a) {
    // The standard error of a mean is 1 / sqrt(200000), about 0.0022, so 0.01 leaves over four of
    // them.
    EXPECT_NEAR(m.mean[a], 0.0, 0.01);
    for (int b = 1; b <= 3; ++b) EXPECT_NEAR(m.cov[a][b], expected[a][b], 0.015) << a << b;
  }
  for (int v = 0; v <= 3; ++v) EXPECT_EQ(e(0, v), 0.0);
  for (int i = 0; i <= cases; i += 1000) EXPECT_EQ(e(i, 0), 0.0);
}

TEST(GeneradorNormals, SingularMatricesWork) {
  // Perfect correlation: both effects are the same draw; a fifth effect left
  // at 0 stays 0.
  Matrix d(5, 5);
  // Effects 4 and 5 keep a variance of 0, so their draws must be exactly 0.
  for (int i = 1; i <= 3; ++i) d(i, i) = 1.0;
  d(1, 2) = 1.0;
  Matrix e(1000, 5);
  generate(d, e, 5, 1000);
  double spread = 0;
  for (int i = 1; i <= 1000; ++i) {
    EXPECT_NEAR(e(i, 1), e(i, 2), 1e-9);
    EXPECT_EQ(e(i, 4), 0.0);
    EXPECT_EQ(e(i, 5), 0.0);
    spread += e(i, 3) * e(i, 3);
  }
  EXPECT_NEAR(spread / 1000, 1.0, 0.15);
}

TEST(GeneradorNormals, AMatrixWithANegativeEigenvalueIsNoCovarianceMatrix) {
  // A correlation typed as 0.5 reads 5.
  Matrix d = twoEffectDispersion(kCorrelationKind, u"0.5", u"1", u"1");
  // The matrix is 1, 5 / 5, 1, with eigenvalues 1 - 5 = -4 and 1 + 5 = 6; the smallest comes
  // first.
  EXPECT_NEAR(eigenvalues(d, 2)[0], -4.0, 1e-12);
  Matrix e(10, 2);
  try {
    generate(d, e, 2, 10);
    FAIL();
  } catch (const RunError& err) {
    EXPECT_EQ(err.kind(), ErrorKind::InvalidArgument);
    EXPECT_NE(toUtf8(err.description()).find("no es una matriz de covarianzas"), std::string::npos) << err.what();
  }
  // The refusal comes before any effect is written.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(e(i, 1), 0.0);
}

TEST(GeneradorNormals, SameSeedSameDrawsAndWrongShapesFail) {
  Matrix d = twoEffectDispersion(kCorrelationKind, u"0,6", u"1", u"1");
  Matrix a(5, 2), b(5, 2);
  generate(d, a, 2, 5, 11);
  generate(d, b, 2, 5, 11);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(a(i, 1), b(i, 1));
  // Three rows cannot take five cases, whereas zero cases into zero rows is a valid, empty run.
  Matrix small(3, 2);
  EXPECT_THROW(generate(d, small, 2, 5), RunError);
  Matrix zero(0, 2);
  EXPECT_NO_THROW(generate(d, zero, 2, 0));
}

}  // namespace
}  // namespace simensayo
