#include "viral_load/run.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>

#include "common/cores.h"
#include "common/interruption.h"
#include "common/output_file.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "common/run_files.h"
#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "numerics/counted_normals.h"
#include "numerics/draws.h"
#include "numerics/message_numbers.h"
#include "numerics/normal_batch.h"
#include "numerics/rounding.h"
#include "stream/line_writer.h"
#include "stream/run_protocol.h"
#include "viral_load/formats.h"

namespace simensayo {
namespace {

// The normal draws of a case (one error per visit), two uniforms each;
// caseLines checks it where it makes them.
constexpr size_t kNormalsPerCase = kViralLoadVisits;

// One case of a replicate: its ten lines are made together.
struct ViralLoadCase {
  int r, i, k;
  bool restart;              // the first of its replicate, which starts the replicate's own streams
  std::array<double, 3> fx;  // with new effects for every replicate

  int replicate() const { return r; }
};

// How the viral load makes a case's lines (stream/line_writer.h).
class ViralLoadLines {
 public:
  using Record = ViralLoadCase;
  static constexpr size_t kStates = 1;
  static constexpr size_t kMaxLines = kViralLoadVisits;

  // effects: the run's shared effects (unused with new effects for every
  // replicate, which each case carries).
  ViralLoadLines(const ViralLoadInputs& in, const Matrix& effects, bool ownEffects, UniformSource* uniform,
                 ReplicateStreams* streams)
      : in_(in), effects_(effects), own_(ownEffects), uniform_(uniform), streams_(streams) {}

  // Each case's twenty draws follow the last case's.
  void prepare(const Record* cases, uint64_t* states, size_t count) const {
    uint64_t state = uniform_->state();
    for (size_t i = 0; i < count; ++i) {
      if (cases[i].restart) state = streams_->restart(cases[i].r);
      states[i] = state;
      state = UniformSource::advanced(state, 2 * kNormalsPerCase);
    }
    uniform_->setState(state);
  }

  // The normal draws of many cases together, then the cases' lines.
  template <class Emit>
  void make(const Record* cases, const uint64_t* states, size_t count, Emit&& emit) const {
    NormalBatch batch;
    constexpr size_t kChunk = NormalBatch::kCapacity / kNormalsPerCase;
    for (size_t begin = 0; begin < count; begin += kChunk) {
      const size_t n = std::min(kChunk, count - begin);
      batch.make(states + begin, n, kNormalsPerCase);
      for (size_t j = 0; j < n; ++j) {
        NormalBatch::Draws normals = batch.of(j);
        caseLines(normals, cases[begin + j], emit);
      }
    }
  }

  template <class Emit>
  void makeNow(const Record& c, RandomSource& random, Emit&& emit) const {
    if (c.restart) streams_->start(c.r);
    DrawnNormals normals(random);
    caseLines(normals, c, emit);
  }

 private:
  // The ten lines of case i. The intercept and treatment parts and the slope
  // do not depend on the visit; they are formed before the first line, where
  // the line order would form them too, so a failure strikes the same line.
  // Normals gives the case's normal draws one after another.
  template <class Normals, class Emit>
  void caseLines(Normals& normals, const Record& c, Emit& emit) const {
    auto effect = [&](int e) { return own_ ? c.fx[e - 1] : effects_(c.i, e); };
    const float b0 =
        narrow32(in_.fixedIntercept.get() + mEscalar(effect(1), in_.effectMean[1].get(), in_.effectSd[1].get()));
    const float b1 = narrow32((c.k - 1) * in_.fixedTreatment.get() +
                              mEscalar(effect(2), in_.effectMean[2].get(), in_.effectSd[2].get()));
    const double slope = in_.fixedVisit.get() + mEscalar(effect(3), in_.effectMean[3].get(), in_.effectSd[3].get());
    const double b01 = static_cast<double>(b0) + b1;
    const double errorMean = in_.errorMean[c.k - 1].get(), errorSd = in_.errorSd[c.k - 1].get();

    CountedNormals<Normals> counted(normals);
    DataLine l;
    l.replicate = c.r;
    l.patient = c.i;
    l.patientInReplicate = c.i;
    l.group = static_cast<int16_t>(c.k);
    for (int j = 0; j < kViralLoadVisits; ++j) {
      const int t = kViralLoadTimes[j];
      const float b2 = narrow32(slope * t);
      const float e = counted.normal32(errorMean, errorSd);
      l.visit = static_cast<int16_t>(j + 1);
      l.time = t;
      l.value = narrow32((b01 + b2) + e);
      emit(l);
    }
    if (counted.taken != kNormalsPerCase) [[unlikely]]
      fail(ErrorKind::InvalidArgument, u"el caso no ha tomado las normales de su fórmula");
  }

  const ViralLoadInputs& in_;
  const Matrix& effects_;
  const bool own_;
  UniformSource* const uniform_;
  ReplicateStreams* const streams_;
};

// New effects for every replicate: what they are drawn from.
struct OwnEffects {
  Matrix dispersion;
  int32_t count;  // effects per case
};

// The one walk over replicates and cases; the first half of the cases (1 to
// floor(n / 2)) form group 1, the rest group 2. With new effects for every
// replicate, they are drawn as the walk meets the replicate; with the
// replicates' own streams, the walk covers only the replicates of their
// range. A pending request to stop the run is noticed at each case.
class CaseWalk {
 public:
  CaseWalk(const ViralLoadInputs& in, RunEnvironment& env, const OwnEffects* own)
      : in_(in), env_(env), own_(own), streams_(own ? env.replicates : nullptr) {}

  template <class Writer>
  void walk(int replicas, int nCasos, Writer& writer) {
    const int firstGroupEnd = nCasos / 2;  // a non-negative count: floor
    int first = 1, last = replicas;
    if (streams_) {
      first = streams_->range().first;
      last = std::min(replicas, streams_->range().last);
    }
    // A 64-bit counter: a bound of 2,147,483,647 ends the loop.
    for (int64_t counter = first; counter <= last; ++counter) {
      const int r = static_cast<int>(counter);
      if (own_) {
        if (streams_) generator_ = streams_->generator(r);
        drawReplicateEffects(nCasos);
      }
      for (int i = 1; i <= nCasos; ++i) {
        throwIfInterrupted();
        writer.add(ViralLoadCase{r, i, i <= firstGroupEnd ? 1 : 2, streams_ != nullptr && i == 1, ownRow(i)});
      }
      writer.endReplicate(r);
    }
  }

  ReplicateStreams* streams() const { return streams_; }

 private:
  void drawReplicateEffects(int nCasos) {
    if (!generator_) generator_ = env_.generators.create();
    replicateEffects_ = Matrix(std::max(nCasos, 0), own_->count);
    Matrix dispersion = own_->dispersion;
    int16_t kind = in_.dispersionKind;
    generator_->Generar(0, own_->count, std::max(nCasos, 0), dispersion, replicateEffects_, kind);
  }

  // Case i's effects of the replicate being walked, or none when the
  // replicates share the run's effects.
  std::array<double, 3> ownRow(int i) const {
    if (!own_) return {};
    // Fewer than three effects leave the others at 0.
    auto cell = [&](int c) { return c <= own_->count ? replicateEffects_(i, c) : 0.0; };
    return {cell(1), cell(2), cell(3)};
  }

  const ViralLoadInputs& in_;
  RunEnvironment& env_;
  const OwnEffects* const own_;
  ReplicateStreams* const streams_;
  std::unique_ptr<GeneradorNormals> generator_;
  Matrix replicateEffects_;  // new effects: the replicate's, row i for case i
};

// The lines, through a writer for the file's format (or no file).
template <class Format>
void writeLines(const ViralLoadInputs& in, RunEnvironment& env, const RunOutputs& outputs, const Format& format,
                TextFile* file, int replicas, int16_t nCasos, const Matrix& effects, const OwnEffects* own) {
  CaseWalk walk(in, env, own);
  UniformSource* const uniform = env.random.replayable();
  const ViralLoadLines maker(in, effects, own != nullptr, uniform, walk.streams());
  writeRunLines(maker, format, file, env, outputs, uniform && in.lineFieldsRead(),
                walk.streams() ? in.expectedLines(walk.streams()->range().first, walk.streams()->range().last)
                               : in.expectedLines(),
                [&](auto& writer) { walk.walk(replicas, nCasos, writer); });
}

// The data file from the effects (columns 1-3 of rows 1..nCasos; the effects
// count is not consulted), keeping the lines written before a failure.
void exportFile(const ViralLoadInputs& in, RunEnvironment& env, const RunOutputs& outputs, const Matrix& effects,
                int16_t nCasos, const OwnEffects* own) {
  (void)in.replicates.get();
  ReplicateStreams* const streams = own ? env.replicates : nullptr;
  const CertainFailures certain = streams ? in.failuresBeforeFirstLines(streams->range().first, streams->range().last)
                                          : in.failuresBeforeFirstLines();
  runToFiles(
      env, outputs, in.dataFile, certain,
      [&](auto&& use) {
        ViralLoadFormats::with(in.format, ViralLoadFormatContext{toAnsiChar(env.regional.decimal)}, use);
      },
      [&](const auto& format, TextFile* file) {
        // Counters wider than the count: a bound of 32,767 ends the loop instead of overflowing.
        writeLines(in, env, outputs, format, file, in.replicateCount.get(), nCasos, effects, own);
      });
}

// Sizes nMatrixNormal to rows 0..cases and columns 0..effects and has one new
// generator fill it.
void simulateNormals(const ViralLoadInputs& in, RunEnvironment& env, Matrix& nMatrixNormal) {
  const int32_t q = in.effectCount.get();
  Matrix dispersion = in.dispersion.get();
  const int32_t n = in.cases.get();
  nMatrixNormal = Matrix(n, q);
  std::unique_ptr<GeneradorNormals> generator = env.generators.create();
  int16_t kind = in.dispersionKind;
  generator->Generar(0, q, n, dispersion, nMatrixNormal, kind);
}

}  // namespace

bool simulateViralLoad(const ViralLoadInputs& in, RunEnvironment& env, const RunOutputs& outputs) {
  // Failures before the file is opened are shown like the writer's own, and
  // leave the file as it was.
  int16_t nCasos = 0;
  Matrix nMatrixNormal;
  MessageSeparators separators(env.regional);
  // New effects for every replicate: the matrix is checked here, as the
  // shared effects would check it, and each replicate draws its own.
  OwnEffects own;
  if (!runTrapped(env.screen, [&] {
        nCasos = in.caseCount.get();
        simulateNormals(in, env, nMatrixNormal);
        if (in.independentPatients) {
          own.count = in.effectCount.get();
          own.dispersion = in.dispersion.get();
        }
      }))
    return false;
  BusyPointer busy(env.screen);
  return runTrapped(env.screen, [&] {
    try {
      exportFile(in, env, outputs, nMatrixNormal, nCasos, in.independentPatients ? &own : nullptr);
    } catch (const RunError& e) {
      // A line's value beyond a 32-bit float that comes from one field's
      // value says the field (a copy: the threads may have shared the one
      // in flight).
      if (e.kind() != ErrorKind::Overflow || !e.control().empty()) throw;
      const Text field = in.fieldBeyondSingle();
      if (field.empty()) throw;
      RunError named = e;
      throw named.readFrom(field);
    }
  });
}

bool simulateViralLoad(const ParametrosCargaViral& p, RunEnvironment& env) {
  std::optional<ViralLoadInputs> in;
  MessageSeparators separators(env.regional);
  if (!runTrapped(env.screen, [&] { in.emplace(readViralLoadInputs(p, env.regional)); })) return false;
  return simulateViralLoad(*in, env, {});
}

}  // namespace simensayo
