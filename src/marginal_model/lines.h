#pragma once
// How the trial by visits makes the lines of one patient, for the line
// writer (stream/line_writer.h) and for a power curve's replicates, which
// draw each patient from a source of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/replicate_streams.h"
#include "general_model/dropout_rule.h"
#include "marginal_model/inputs.h"
#include "numerics/normal_draw.h"
#include "numerics/random_source.h"
#include "numerics/rounding.h"
#include "stream/data_line.h"

namespace simensayo {

// One patient of a replicate: its lines are made together.
struct MarginalPatient {
  int r, g, i, p;  // replicate, group (from 1), number in the group, number in the replicate
  bool restart;    // the first of its replicate, which starts the replicate's own streams
  int replicate() const { return r; }
};

// The draws that follow a state, as a source (the blocks' way).
class MarginalStateSource final : public RandomSource {
 public:
  explicit MarginalStateSource(uint64_t state) : state_(state) {}
  double draw() override { return UniformSource::drawAfter(state_); }
  void reseedFromClock() override {}

 private:
  uint64_t state_;
};

// How the trial by visits makes a patient's lines (stream/line_writer.h):
// the visits' normal draws (two uniforms each), then its dropout: one
// uniform that places it where the dropout is completely at random (or
// by a value with no effect), else one uniform per visit after the
// baseline, each decided by the general model's rule. A patient takes
// the same number of draws whatever its values, so the run's thread moves
// the source past each patient (prepare) and helper threads make the
// lines from the states it kept; made one by one they are the same.
class MarginalLines {
 public:
  using Record = MarginalPatient;
  static constexpr size_t kStates = 1;
  static constexpr size_t kMaxLines = kVisitRows;

  // uniform: the program's source (blocks only); streams: the replicates'
  // own streams, or none.
  MarginalLines(const MarginalInputs& in, UniformSource* uniform, ReplicateStreams* streams)
      : uniform_(uniform),
        streams_(streams),
        visits_(in.visits.get()),
        sds_(in.sds.get()),
        dependent_(in.valueDependent()),
        rule_(in.dropoutRule()),
        draws_(static_cast<uint64_t>(2 * visits_ + (dependent_ ? visits_ - 1 : 1))) {
    factor_ = choleskyFactor(in.correlation.get(), visits_);
    for (int g = 0; g < in.groups.get(); ++g) {
      means_[static_cast<size_t>(g)] = in.means[static_cast<size_t>(g)].get();
      gone_[static_cast<size_t>(g)] = in.gone[static_cast<size_t>(g)].get();
    }
    for (int v = 0; v < visits_; ++v) times_[v] = in.times[static_cast<size_t>(v)].get();
  }

  // Blocks only: where each patient's draws begin.
  void prepare(const Record* records, uint64_t* states, size_t count) const {
    uint64_t state = uniform_->state();
    for (size_t i = 0; i < count; ++i) {
      if (records[i].restart) state = streams_->restart(records[i].r);
      states[i] = state;
      state = UniformSource::advanced(state, draws_);
    }
    uniform_->setState(state);
  }

  template <class Emit>
  void make(const Record* records, const uint64_t* states, size_t count, Emit&& emit) const {
    for (size_t i = 0; i < count; ++i) {
      MarginalStateSource source(states[i]);
      patientLines(records[i], source, emit);
    }
  }

  template <class Emit>
  void makeNow(const Record& c, RandomSource& random, Emit&& emit) const {
    if (c.restart) streams_->start(c.r);
    patientLines(c, random, emit);
  }

  // A patient's lines from the draws of random, in order.
  template <class Emit>
  void patientLines(const Record& c, RandomSource& random, Emit&& emit) const {
    double z[kVisitRows];
    for (int v = 0; v < visits_; ++v) z[v] = normalDraw(random, 0.0, 1.0);
    const double u = dependent_ ? 0.0 : random.draw();
    const std::vector<double>& means = means_[static_cast<size_t>(c.g - 1)];
    const std::vector<double>& gone = gone_[static_cast<size_t>(c.g - 1)];
    const DropoutRule::Decider dropout = rule_.decider();
    DropoutRule::Course course;
    DataLine l;
    l.replicate = c.r;
    l.patient = c.i;
    l.patientInReplicate = c.p;
    l.group = static_cast<int16_t>(c.g);
    for (int v = 0; v < visits_; ++v) {
      double correlated = 0;
      for (int k = 0; k <= v; ++k) correlated += factor_[static_cast<size_t>(v * visits_ + k)] * z[k];
      l.visit = static_cast<int16_t>(v + 1);
      l.time = times_[v];
      l.value = narrow32(means[static_cast<size_t>(v)] + sds_[static_cast<size_t>(v)] * correlated);
      if (dependent_) {
        const double draw = v > 0 ? random.draw() : 0.0;
        l.dropped = dropout.dropped(course, {c.g, v + 1, static_cast<float>(l.value)}, draw);
      } else {
        l.dropped = u < gone[static_cast<size_t>(v)];
      }
      emit(l);
    }
  }

 private:
  UniformSource* const uniform_;
  ReplicateStreams* const streams_;
  int visits_;
  std::vector<double> sds_, factor_;
  const bool dependent_;
  const DropoutRule rule_;
  const uint64_t draws_;  // a patient's
  double times_[kVisitRows] = {};
  std::array<std::vector<double>, kTreatmentRows> means_, gone_;
};

}  // namespace simensayo
