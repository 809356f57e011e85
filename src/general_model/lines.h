#pragma once
// How the general model makes the lines of one patient, for the line writer
// (stream/line_writer.h): the patient's record as the walk hands it in, and
// its lines made from the program's source in blocks or from any source one
// by one. The formulas (formulas.h) and the dropout rule (dropout_rule.h)
// are the same either way.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "effects/replicate_streams.h"
#include "general_model/formulas.h"
#include "general_model/inputs.h"
#include "general_model/patient_effects.h"
#include "general_model/replay_source.h"
#include "numerics/normal_batch.h"
#include "numerics/random_source.h"
#include "stream/data_line.h"

namespace simensayo {

// One patient of a replicate, small, as the walk makes them: the patient
// and group counts are 16-bit loop bounds (the replicate's, 32-bit with
// patients of their own), and a patient has at most 10 visits.
struct GeneralModelPatient {
  PatientEffects fx;
  float s;          // the replicate's generic sd
  int32_t patient;  // within the replicate, through its groups
  int32_t m;
  uint16_t t, g;
  uint8_t visits;
  bool restart;  // the first of its replicate, which starts the replicate's own streams

  int replicate() const { return m; }
};

class GeneralModelLines {
 public:
  using Record = GeneralModelPatient;
  // A patient's states: where its first visit's draws begin, then for each
  // visit the state its reseed leaves; the visit's dropout draw follows it,
  // then the next visit's draws.
  static constexpr size_t kStates = 1 + kVisitRows;
  static constexpr size_t kMaxLines = kVisitRows;

  // uniform: the program's source (blocks only); streams: the replicates'
  // own streams, or none.
  GeneralModelLines(const GeneralModelInputs& in, UniformSource* uniform, ReplicateStreams* streams)
      : in_(in), uniform_(uniform), streams_(streams), normals_(normalsPerLine(in.formula)) {
    for (int v = 1; v <= kVisitRows; ++v) times_[v] = in.timeOrNaN(v);
  }

  // Blocks only: this thread moves the source past the draws of every line
  // in order and reseeds it where mAbandona does, keeping the states the
  // lines' draws start from. REQUIRES in.lineFieldsRead().
  void prepare(const Record* patients, uint64_t* states, size_t count) const {
    withConcreteClock(uniform_->clock(), [&](auto& clock) {
      // Locals the stores below cannot touch.
      const uint64_t valueDraws = 2 * normals_;
      const DropoutRule::Decider dropout = in_.dropout.decider();
      uint64_t state = uniform_->state();
      for (size_t i = 0; i < count; ++i) {
        if (patients[i].restart) state = streams_->restart(patients[i].m);
        uint64_t* s = states + i * kStates;
        s[0] = state;
        for (int v = 1; v <= patients[i].visits; ++v) {
          state = UniformSource::reseeded(UniformSource::advanced(state, valueDraws), clock.ticks());
          s[v] = state;
          state = UniformSource::advanced(state, dropout.takesDraw(patients[i].g, v) ? 1 : 0);
        }
      }
      uniform_->setState(state);
    });
  }

  // Blocks: a block's normal draws together, then each value, its dropout
  // and its line, reading only the immutable inputs. A value that fails ends
  // the lines there, after the lines before it.
  template <class Emit>
  void make(const Record* patients, const uint64_t* states, size_t count, Emit&& emit) const {
    constexpr size_t kMost = NormalBatch::kCapacity;
    NormalBatch batch;
    uint64_t starts[kMost];
    float values[kMost];
    bool dropped[kMost];
    const size_t chunkLines = kMost / normals_;
    const DropoutRule::Decider dropout = in_.dropout.decider();
    for (size_t first = 0; first < count;) {
      // Whole patients, as many as the batch holds, and where each of their
      // lines' draws begin.
      size_t end = first, n = 0;
      for (; end < count && n + patients[end].visits <= chunkLines; ++end) {
        const uint64_t* s = states + end * kStates;
        starts[n++] = s[0];
        for (int v = 2; v <= patients[end].visits; ++v)
          starts[n++] = UniformSource::advanced(s[v - 1], dropout.takesDraw(patients[end].g, v - 1) ? 1 : 0);
      }
      batch.make(starts, n, normals_);
      // The values, the dropout decisions, then the lines: short loops
      // whose lines overlap.
      size_t made = 0;
      std::exception_ptr failure;
      try {
        for (size_t i = first; i < end; ++i) {
          const Record& p = patients[i];
          for (int v = 1; v <= p.visits; ++v, ++made) {
            NormalBatch::Draws draws = batch.of(made);
            values[made] = checkedLineValue(in_, draws, p.fx, p.s, p.g, p.t, v);
          }
        }
      } catch (...) {
        failure = std::current_exception();
      }
      for (size_t i = first, j = 0; j < made; ++i) {
        const Record& p = patients[i];
        const uint64_t* s = states + i * kStates;
        DropoutRule::Course course;
        for (int v = 1; v <= p.visits && j < made; ++v, ++j) {
          ReplaySource after(s[v]);
          dropped[j] = dropout.dropped(course, {p.g, v, values[j]}, in_.dropout.draw(after, p.g, v));
        }
      }
      for (size_t i = first, j = 0; j < made; ++i) {
        const Record& p = patients[i];
        for (int v = 1; v <= p.visits && j < made; ++v, ++j) emit(line(p, v, values[j], dropped[j]));
      }
      if (failure) std::rethrow_exception(failure);
      first = end;
    }
  }

  // One by one, with any source: the draws, the value and the dropout
  // decision of each line in turn.
  template <class Emit>
  void makeNow(const Record& p, RandomSource& random, Emit&& emit) const {
    if (p.restart) streams_->start(p.m);
    DropoutRule::Course course;
    for (int v = 1; v <= p.visits; ++v) {
      DrawnNormals normals(random);
      const float y = checkedLineValue(in_, normals, p.fx, p.s, p.g, p.t, v);
      const bool dropped = in_.dropout.dropped(course, {p.g, v, y}, in_.dropout.draw(random, p.g, v));
      emit(line(p, v, y, dropped));
    }
  }

 private:
  DataLine line(const Record& p, int v, float value, bool dropped) const {
    DataLine l;
    l.replicate = p.m;
    l.patient = p.t;
    l.patientInReplicate = p.patient;
    l.group = static_cast<int16_t>(p.g);
    l.visit = static_cast<int16_t>(v);
    l.time = times_[v];
    l.value = value;
    l.dropped = dropped;
    return l;
  }

  const GeneralModelInputs& in_;
  UniformSource* const uniform_;
  ReplicateStreams* const streams_;
  const size_t normals_;
  double times_[kVisitRows + 1] = {};
};

}  // namespace simensayo
