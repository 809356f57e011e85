#pragma once
// A matrix of 64-bit floats with indices 0 to an upper bound in both
// directions, as the dispersion and effects matrices are.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simensayo {

class Matrix {
 public:
  // Above this size a matrix is refused with OutOfMemory before anything is
  // allocated, so that a mistyped count cannot take the machine's memory.
  static constexpr uint64_t kMaxBytes = 512ULL << 20;

  Matrix() = default;
  // Rows 0..upperRow, columns 0..upperColumn, all cells 0. A negative bound
  // fails with SubscriptOutOfRange, a matrix beyond kMaxBytes with
  // OutOfMemory.
  Matrix(int64_t upperRow, int64_t upperColumn);

  int64_t upperRow() const { return rows_ - 1; }
  int64_t upperColumn() const { return columns_ - 1; }

  double& operator()(int64_t row, int64_t column) { return cells_[static_cast<size_t>(row * columns_ + column)]; }
  double operator()(int64_t row, int64_t column) const { return cells_[static_cast<size_t>(row * columns_ + column)]; }

 private:
  int64_t rows_ = 0;
  int64_t columns_ = 0;
  std::vector<double> cells_;
};

}  // namespace simensayo
