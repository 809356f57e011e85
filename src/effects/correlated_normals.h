#pragma once
// The correlated-normal generator: fills an effects matrix with one draw per
// case of a normal vector with mean 0 and the covariance given by the
// diagonal and upper triangle of the dispersion matrix.

#include <cstdint>
#include <memory>

#include "effects/matrix.h"

namespace simensayo {

class GeneradorNormals {
 public:
  virtual ~GeneradorNormals() = default;
  // REQUIRES: effects sized to rows 0..cases and columns 0..n; dispersion
  // to at least 0..n. Fills rows 1..cases, columns 1..n. Throws RunError
  // (InvalidArgument for a matrix that is no covariance matrix).
  virtual void Generar(int first, int32_t n, int32_t cases, Matrix& dispersion, Matrix& effects, int16_t& kind) = 0;
};

// Makes the one generator instance of a run.
class GeneratorFactory {
 public:
  virtual ~GeneratorFactory() = default;
  virtual std::unique_ptr<GeneradorNormals> create() = 0;
};

// Eigen-decomposition by Jacobi's method, so that singular (positive
// semi-definite) matrices work, and a random engine of its own. Each instance
// made by the factory takes the next seed of the factory's sequence.
class JacobiGeneratorFactory final : public GeneratorFactory {
 public:
  explicit JacobiGeneratorFactory(uint64_t seed) : nextSeed_(seed) {}
  std::unique_ptr<GeneradorNormals> create() override;

 private:
  uint64_t nextSeed_;
};

// The symmetric matrix's eigenvalues, ascending (for tests and diagnostics).
// REQUIRES: m sized to at least 0..n.
std::vector<double> eigenvalues(const Matrix& m, int32_t n);

}  // namespace simensayo
