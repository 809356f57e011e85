#include "marginal_model/run.h"

#include <optional>

#include "common/interruption.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "general_model/formats.h"
#include "numerics/normal_draw.h"
#include "numerics/random_source.h"
#include "numerics/rounding.h"
#include "stream/run_protocol.h"

namespace simensayo {
namespace {

// One patient of a replicate: its lines are made together.
struct MarginalPatient {
  int r, g, i, p;  // replicate, group (from 1), number in the group, number in the replicate
  int replicate() const { return r; }
};

// The draws that follow a state, as a source (the blocks' way).
class StateSource final : public RandomSource {
 public:
  explicit StateSource(uint64_t state) : state_(state) {}
  double draw() override { return UniformSource::drawAfter(state_); }
  void reseedFromClock() override {}

 private:
  uint64_t state_;
};

// How the trial by visits makes a patient's lines (stream/line_writer.h):
// the visits' normal draws, then one uniform that places its dropout.
class MarginalLines {
 public:
  using Record = MarginalPatient;
  static constexpr size_t kStates = 1;
  static constexpr size_t kMaxLines = kVisitRows;

  explicit MarginalLines(const MarginalInputs& in) : in_(in), visits_(in.visits.get()), sds_(in.sds.get()) {
    factor_ = choleskyFactor(in.correlation.get(), visits_);
    for (int g = 0; g < in.groups.get(); ++g) {
      means_[static_cast<size_t>(g)] = in.means[static_cast<size_t>(g)].get();
      gone_[static_cast<size_t>(g)] = in.gone[static_cast<size_t>(g)].get();
    }
  }

  // The run makes its lines one by one, drawing from the run's source in
  // order (a patient's normals, then one uniform for its dropout); the
  // blocks' members below are there for the writer's concept and keep no
  // state of their own.
  void prepare(const Record*, uint64_t* states, size_t count) const {
    for (size_t i = 0; i < count; ++i) states[i] = 0;
  }

  template <class Emit>
  void make(const Record* records, const uint64_t* states, size_t count, Emit&& emit) const {
    for (size_t i = 0; i < count; ++i) {
      StateSource source(states[i]);
      makeNow(records[i], source, emit);
    }
  }

  template <class Emit>
  void makeNow(const Record& c, RandomSource& random, Emit&& emit) const {
    double z[kVisitRows];
    for (int v = 0; v < visits_; ++v) z[v] = normalDraw(random, 0.0, 1.0);
    const double u = random.draw();
    const std::vector<double>& means = means_[static_cast<size_t>(c.g - 1)];
    const std::vector<double>& gone = gone_[static_cast<size_t>(c.g - 1)];
    DataLine l;
    l.replicate = c.r;
    l.patient = c.i;
    l.patientInReplicate = c.p;
    l.group = static_cast<int16_t>(c.g);
    for (int v = 0; v < visits_; ++v) {
      double correlated = 0;
      for (int k = 0; k <= v; ++k) correlated += factor_[static_cast<size_t>(v * visits_ + k)] * z[k];
      l.visit = static_cast<int16_t>(v + 1);
      l.time = in_.times[static_cast<size_t>(v)].get();
      l.value = narrow32(means[static_cast<size_t>(v)] + sds_[static_cast<size_t>(v)] * correlated);
      l.dropped = u < gone[static_cast<size_t>(v)];
      emit(l);
    }
  }

 private:
  const MarginalInputs& in_;
  int visits_;
  std::vector<double> sds_, factor_;
  std::array<std::vector<double>, kTreatmentRows> means_, gone_;
};

}  // namespace

bool simulateMarginalModel(const MarginalInputs& in, RunEnvironment& env, const RunOutputs& outputs) {
  if (!runTrapped(env.screen, [&] { in.check(); })) return false;
  BusyPointer busy(env.screen);
  return runTrapped(env.screen, [&] {
    const MarginalLines maker(in);
    const int groups = in.groups.get();
    const int32_t replicates = in.replicates.get();
    runToFiles(
        env, outputs, in.dataFile, CertainFailures{},
        [&](auto&& use) { GeneralModelFormats::with(in.format, in.formatContext(env.regional), use); },
        [&](const auto& format, TextFile* file) {
          writeRunLines(maker, format, file, env, outputs, false, in.expectedLines(), [&](auto& writer) {
            for (int64_t r = 1; r <= replicates; ++r) {
              int p = 0;
              for (int g = 1; g <= groups; ++g)
                for (int i = 1; i <= in.patients[static_cast<size_t>(g - 1)].get(); ++i) {
                  throwIfInterrupted();
                  writer.add(MarginalPatient{static_cast<int>(r), g, i, ++p});
                }
              writer.endReplicate(static_cast<int>(r));
            }
          });
        });
  });
}

bool mSimularModeloMarginal(const WindowState& window, RunEnvironment& env) {
  std::optional<MarginalInputs> in;
  if (!runTrapped(env.screen, [&] { in.emplace(readMarginalInputs(window, env.regional)); })) return false;
  return simulateMarginalModel(*in, env);
}

}  // namespace simensayo
