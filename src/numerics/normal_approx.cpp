#include "numerics/normal_approx.h"

namespace simensayo::approx {
namespace {

// One loop, compiled twice: for any processor, and for x86-64 ones with
// 256-bit vectors and fused multiply-add, where it runs four draws at once.
// What either gives is only ever used within kSlack of the library's value.
[[gnu::always_inline]] inline void normalsLoop(const double* __restrict u1, const double* __restrict u2,
                                               double* __restrict z, size_t n) {
  for (size_t i = 0; i < n; ++i) z[i] = standardNormal(u1[i], u2[i]);
}

void normalsPlain(const double* u1, const double* u2, double* z, size_t n) { normalsLoop(u1, u2, z, n); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2,fma"))) void normalsWide(const double* u1, const double* u2, double* z, size_t n) {
  normalsLoop(u1, u2, z, n);
}

using Loop = void (*)(const double*, const double*, double*, size_t);
Loop chooseLoop() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? normalsWide : normalsPlain;
}
#else
using Loop = void (*)(const double*, const double*, double*, size_t);
Loop chooseLoop() { return normalsPlain; }
#endif

}  // namespace

void standardNormals(const double* u1, const double* u2, double* z, size_t n) {
  static const Loop loop = chooseLoop();
  loop(u1, u2, z, n);
}

}  // namespace simensayo::approx
