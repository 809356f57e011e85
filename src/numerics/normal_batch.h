#pragma once
// The normal draws of many records made at once, so that their fast
// standard values (normal_approx.h) are made over whole vectors. Record i
// draws two uniforms per normal value from the state its draws begin at.

#include <cstddef>
#include <cstdint>

#include "numerics/draws.h"
#include "numerics/normal_approx.h"
#include "numerics/random_source.h"

namespace simensayo {

class NormalBatch {
 public:
  static constexpr size_t kCapacity = 2048;  // normal draws

  // perRecord normal draws for each of count records; the draws of record i
  // begin at states[i]. REQUIRES: count * perRecord <= kCapacity.
  void make(const uint64_t* states, size_t count, size_t perRecord) {
    perRecord_ = perRecord;
    size_t j = 0;
    for (size_t i = 0; i < count; ++i) {
      uint64_t state = states[i];
      for (size_t q = 0; q < perRecord; ++q, ++j) {
        u1_[j] = UniformSource::drawAfter(state);
        u2_[j] = UniformSource::drawAfter(state);
      }
    }
    approx::standardNormals(u1_, u2_, fast_, j);
  }

  // The draws of one record, in order, as DrawnNormals gives them.
  class Draws {
   public:
    Draws(const NormalBatch& batch, size_t first) : batch_(batch), next_(first) {}
    [[gnu::always_inline]] float normal32(double mean, double sd) { return normalDraw32(next(), mean, sd); }
    [[gnu::always_inline]] NormalDraw next() {
      const size_t j = next_++;
      return {checkedUniforms(batch_.u1_[j], batch_.u2_[j]), batch_.fast_[j]};
    }
    static constexpr bool kFast = true;

   private:
    const NormalBatch& batch_;
    size_t next_;
  };

  Draws of(size_t record) const { return Draws(*this, record * perRecord_); }

 private:
  size_t perRecord_ = 0;
  double u1_[kCapacity], u2_[kCapacity], fast_[kCapacity];
};

}  // namespace simensayo
