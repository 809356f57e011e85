/*
 * Checks a matrix's bounds and size, then allocates its zeroed cells in one block.
 */
#include "effects/matrix.h"

#include <new>
#include <string>

#include "common/run_error.h"

namespace simensayo {

Matrix::Matrix(int64_t upperRow, int64_t upperColumn) {
  if (upperRow < 0 || upperColumn < 0)
    fail(ErrorKind::SubscriptOutOfRange, u"una matriz no puede tener un límite negativo");
  uint64_t rows = static_cast<uint64_t>(upperRow) + 1;
  uint64_t columns = static_cast<uint64_t>(upperColumn) + 1;
  // Dividing the limit instead of multiplying the counts keeps this test from overflowing: of
  // 67108864 doubles, 1000 columns leave room for 67108 rows.
  if (rows > kMaxBytes / sizeof(double) / columns) {
    // 1 << 17 doubles of 8 bytes make one MiB.
    std::string mib = std::to_string(rows * columns / (1 << 17));
    fail(ErrorKind::OutOfMemory,
         u"una matriz de " + Text(mib.begin(), mib.end()) + u" MiB supera lo que admite la simulación (512 MiB)");
  }
  try {
    cells_.assign(static_cast<size_t>(rows * columns), 0.0);
  } catch (const std::bad_alloc&) {
    fail(ErrorKind::OutOfMemory, u"no hay memoria para la matriz");
  }
  rows_ = static_cast<int64_t>(rows);
  columns_ = static_cast<int64_t>(columns);
}

}  // namespace simensayo
