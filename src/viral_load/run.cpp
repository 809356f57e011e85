#include "viral_load/run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/parallel_lines.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "common/window_state.h"
#include "effects/dispersion_matrix.h"
#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "numerics/counted_normals.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/draws.h"
#include "numerics/normal_batch.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"
#include "viral_load/csv_format.h"
#include "viral_load/text_format.h"

namespace simensayo {
namespace {

constexpr int kVisits = ViralLoadTextFormat::kVisits;
constexpr int16_t kVisitTimes[kVisits] = {0, 1, 3, 6, 9, 12, 15, 18, 21, 24};
// The normal draws of a case (one error per visit), two uniforms each;
// caseLines checks it where it makes them.
constexpr size_t kNormalsPerCase = kVisits;

int16_t caseCount(const ParametrosCargaViral& p) {
  const double n = readingField(u"txtNumCasos", [&] { return leadingNumber(p.sNumCasos); });
  try {
    return round16(n);
  } catch (const RunError&) {
    failInField(u"txtNumCasos", ErrorKind::Overflow,
                u"el número de pacientes no cabe en un entero de 16 bits (de " + messageWhole(-32768) +
                    u" a " + messageWhole(32767) + u")");
  }
}

// The random-effects count, txtNumVariables.
int32_t effectCount(const ParametrosCargaViral& p) {
  return readingField(u"txtNumVariables", [&] { return round32(leadingNumber(p.sNumVariables)); });
}

// The dispersion matrix of q effects from the main window's grid.
Matrix dispersionOf(const ParametrosCargaViral& p, int32_t q) {
  return threeEffectDispersion(
      q, p.nTipusMatriu,
      {{p.sCov2, u"txtCov(2)"}, {p.sCov3, u"txtCov(3)"}, {p.sCov5, u"txtCov(5)"},
       {p.sSdv[1], u"txtSdv(1)"}, {p.sSdv[2], u"txtSdv(2)"}, {p.sSdv[3], u"txtSdv(3)"}, u"txtNumVariables"});
}

}  // namespace

namespace {

// New effects for every replicate: what they are drawn from.
struct OwnEffects {
  Matrix dispersion;
  int32_t count;  // effects per case
};

class ViralLoadFile {
 public:
  // own: with new effects for every replicate, the dispersion matrix and
  // the number of effects they are drawn from (effects is then unused).
  ViralLoadFile(const ParametrosCargaViral& p, RunEnvironment& env, const Matrix& effects,
                const OwnEffects* own = nullptr)
      : p_(p), env_(env), effects_(effects), own_(own),
        streams_(own ? env.replicates : nullptr) {}

  void write(int16_t nCasos) {
    const double nNumReplicas = readingField(u"txtNumReplicas", [&] { return leadingNumber(p_.sNumReplicas); });
    TextFile file(openTypedPath(env_.files, p_.sBaseDatos, u"txtBaseDatos"));
    auto replicateCount = [&] { return readingField(u"txtNumReplicas", [&] { return int{round16(nNumReplicas)}; }); };
    // 32-bit counters: a bound of 32,767 ends the loop instead of overflowing.
    if (p_.bCsv) {
      const ViralLoadCsvFormat format;
      format.writeHeader(file);
      const int replicas = replicateCount();
      readCaseFields();
      writeLines(file, replicas, nCasos, format);
    } else {
      const ViralLoadTextFormat format(toAnsiChar(env_.regional.decimal));
      format.writeHeader(file);
      const int replicas = replicateCount();
      readCaseFields();
      writeLines(file, replicas, nCasos, format);
    }
    file.close();
  }

 private:
  // The data lines in a line format (ViralLoadTextFormat and any other
  // object with its members).
  template <class Format>
  void writeLines(TextFile& file, int replicas, int nCasos, const Format& format) {
    auto* uniform = dynamic_cast<UniformSource*>(&env_.random);
    if (uniform && caseFieldsRead()) {
      writeInBlocks(file, replicas, nCasos, format, *uniform, parallelLineHelpers());
    } else {
      forEachCase(
          replicas, nCasos, [&](int r) { streams_->start(r); },
          [&](int r, int i, int k) { writeCase(file, format, r, i, k, ownRow(i)); });
    }
  }

  // The one walk over replicates and cases; the first half of the cases
  // (1 to floor(n / 2)) form group 1, the rest group 2.
  // With new effects for every replicate, they are drawn as the walk meets
  // the replicate; with the replicates' own streams, `replicate` is called
  // first, and the walk covers only the replicates of the streams' range.
  template <class Replicate, class Case>
  void forEachCase(int replicas, int nCasos, Replicate&& replicate, Case&& oneCase) {
    const int firstGroupEnd = nCasos / 2;  // a non-negative count: floor
    int first = 1, last = replicas;
    if (streams_) {
      first = streams_->range().first;
      last = std::min(replicas, streams_->range().last);
    }
    for (int r = first; r <= last; ++r) {
      if (own_) {
        if (streams_) {
          generator_ = streams_->generator(r);
          replicate(r);
        }
        drawReplicateEffects(nCasos);
      }
      for (int i = 1; i <= nCasos; ++i) oneCase(r, i, i <= firstGroupEnd ? 1 : 2);
    }
  }

  void drawReplicateEffects(int nCasos) {
    if (!generator_) generator_ = env_.generators.create();
    replicateEffects_ = Matrix(std::max(nCasos, 0), own_->count);
    Matrix dispersion = own_->dispersion;
    int16_t kind = p_.nTipusMatriu;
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

  // The ten lines of case i. The intercept and treatment parts and the slope
  // do not depend on the visit; they are formed before the first line, where
  // the line order would form them too, so a failure strikes the same line.
  template <class Format>
  void writeCase(TextFile& file, const Format& format, int r, int i, int k,
                 const std::array<double, 3>& fx) {
    char* const start = file.reserve(kVisits * Format::kLineMax);
    char* out = start;
    try {
      DrawnNormals normals(env_.random);
      caseLines(normals, format, r, i, k, fx, out);
    } catch (...) {
      file.commit(static_cast<size_t>(out - start));
      throw;
    }
    file.commit(static_cast<size_t>(out - start));
  }

  // The two-step form (see ParallelLines): this thread moves the uniform
  // source past the twenty draws of each case, in order, keeping where they
  // begin; block by block, the helpers (or this thread, without them) make
  // the normal draws of many cases together, then the cases' lines.
  template <class Format>
  void writeInBlocks(TextFile& file, int replicas, int nCasos, const Format& lineFormat,
                     UniformSource& random, unsigned helpers) {
    struct Case {
      int r, i, k;
      bool restart;  // the first of its replicate, which starts its own stream
      std::array<double, 3> fx;  // with new effects for every replicate
    };
    auto format = [&](const Case* cases, const uint64_t* states, size_t count, char*& out) {
      NormalBatch batch;
      constexpr size_t kChunk = NormalBatch::kCapacity / static_cast<size_t>(kVisits);
      for (size_t begin = 0; begin < count; begin += kChunk) {
        const size_t n = std::min(kChunk, count - begin);
        batch.make(states + begin, n, kNormalsPerCase);
        for (size_t j = 0; j < n; ++j) {
          const Case& c = cases[begin + j];
          NormalBatch::Draws normals = batch.of(j);
          caseLines(normals, lineFormat, c.r, c.i, c.k, c.fx, out);
        }
      }
    };
    // Each case's twenty draws follow the last case's.
    auto prepare = [&](const Case* cases, uint64_t* states, size_t count) {
      uint64_t state = random.state();
      for (size_t i = 0; i < count; ++i, state += 2 * kNormalsPerCase * UniformSource::kGamma) {
        if (cases[i].restart) state = streams_->restart(cases[i].r);
        states[i] = state;
      }
      random.setState(state);
    };
    ParallelLines<Case, decltype(prepare), decltype(format)> cases(
        file, prepare, format, 1, kVisits * Format::kLineMax, 1024, helpers);
    try {
      bool restart = false;
      forEachCase(
          replicas, nCasos, [&](int) { restart = true; },
          [&](int r, int i, int k) {
            cases.add(Case{r, i, k, restart, ownRow(i)});
            restart = false;
          });
    } catch (...) {
      cases.finishAfter(std::current_exception());
    }
    cases.finish();
  }

  // Whether every field the lines read was read: then no line fails on a
  // reading, and the cases may be made in any order.
  bool caseFieldsRead() const {
    bool ok = fijaIntercept_.ok() && fijaTratamiento_.ok() && fijaVisita_.ok();
    for (int v = 1; v <= 3; ++v) ok = ok && media_[v].ok() && sdv_[v].ok();
    for (int k = 0; k < 2; ++k) ok = ok && mediaError_[k].ok() && sdvError_[k].ok();
    return ok;
  }

  // Writes the ten lines of case i at out, moving out past each one.
  // Normals gives the case's normal draws one after another (DrawnNormals
  // or NormalBatch::Draws).
  template <class Normals, class Format>
  void caseLines(Normals& normals, const Format& format, int r, int i, int k,
                 const std::array<double, 3>& own, char*& out) const {
    auto effect = [&](int c) { return own_ ? own[c - 1] : effects_(i, c); };
    const float b0 = narrow32(fijaIntercept() + mEscalar(effect(1), media(1), sdv(1)));
    const float b1 = narrow32((k - 1) * fijaTratamiento() + mEscalar(effect(2), media(2), sdv(2)));
    const double slope = fijaVisita() + mEscalar(effect(3), media(3), sdv(3));
    const double b01 = static_cast<double>(b0) + b1;

    typename Format::Cursor cursor;
    CountedNormals<Normals> counted(normals);
    for (int j = 0; j < kVisits; ++j) {
      const int t = kVisitTimes[j];
      const float b2 = narrow32(slope * t);
      const float e = counted.normal32(mediaError(k), sdvError(k));
      const float v = narrow32((b01 + b2) + e);
      out = format.line(out, cursor, {r, i, k, j, v});
    }
    if (counted.taken != kNormalsPerCase) [[unlikely]]
      fail(ErrorKind::InvalidArgument, u"el caso no ha tomado las normales de su fórmula");
  }

  double fijaIntercept() const { return fijaIntercept_.get(); }
  double fijaTratamiento() const { return fijaTratamiento_.get(); }
  double fijaVisita() const { return fijaVisita_.get(); }
  float media(int v) const { return media_[v].get(); }
  float sdv(int v) const { return sdv_[v].get(); }
  double mediaError(int k) const { return mediaError_[k - 1].get(); }
  double sdvError(int k) const { return sdvError_[k - 1].get(); }

  // Every field the lines read, read once before the first line: its value
  // or the failure the first line using it raises.
  void readCaseFields() {
    // Each reading's failure names its field.
    auto tolerant = [](const Text& text, TextView control) {
      return Reading<double>::of(control, [&] { return mValorNumeric(text); });
    };
    fijaIntercept_ = tolerant(p_.sFijaIntercept, u"txtFijaIntercept");
    fijaTratamiento_ = tolerant(p_.sFijaTratamiento, u"txtFijaTratamiento");
    fijaVisita_ = tolerant(p_.sFijaVisita, u"txtFijaVisita");
    for (size_t v = 1; v <= 3; ++v) {
      media_[v] = Reading<float>::of(elementName(u"txtMedia", v),
                                     [&] { return regionalReadingSingle(p_.sMedia[v], env_.regional); });
      sdv_[v] = Reading<float>::of(elementName(u"txtSdv", v),
                                   [&] { return regionalReadingSingle(p_.sSdv[v], env_.regional); });
    }
    // The first group reads the error's fields by regional reading, the
    // second by tolerant reading; they differ under a decimal point setting.
    mediaError_[0] = Reading<double>::of(u"txtMedia(0)", [&] { return regionalReading(p_.sMedia[0], env_.regional); });
    sdvError_[0] = Reading<double>::of(u"txtSdv(0)", [&] { return regionalReading(p_.sSdv[0], env_.regional); });
    mediaError_[1] = tolerant(p_.sMedia[0], u"txtMedia(0)");
    sdvError_[1] = tolerant(p_.sSdv[0], u"txtSdv(0)");
  }

  const ParametrosCargaViral& p_;
  RunEnvironment& env_;
  const Matrix& effects_;
  const OwnEffects* const own_;
  ReplicateStreams* const streams_;
  std::unique_ptr<GeneradorNormals> generator_;
  Matrix replicateEffects_;  // new effects: the replicate's, row i for case i

  // Read once, before the first line; immutable afterwards.
  Reading<double> fijaIntercept_, fijaTratamiento_, fijaVisita_;
  Reading<float> media_[4], sdv_[4];
  Reading<double> mediaError_[2], sdvError_[2];
};

}  // namespace

void mSimularNormals(const ParametrosCargaViral& p, RunEnvironment& env, Matrix& nMatrixNormal) {
  const int32_t q = effectCount(p);
  Matrix dispersion = dispersionOf(p, q);
  const int32_t n = readingField(u"txtNumCasos", [&] { return round32(leadingNumber(p.sNumCasos)); });
  if (n < 0)
    failInField(u"txtNumCasos", ErrorKind::SubscriptOutOfRange, u"el número de pacientes no puede ser negativo");
  nMatrixNormal = Matrix(n, q);
  std::unique_ptr<GeneradorNormals> generator = env.generators.create();
  int16_t kind = p.nTipusMatriu;
  generator->Generar(0, q, n, dispersion, nMatrixNormal, kind);
}

bool mExportarFitxer(const ParametrosCargaViral& p, RunEnvironment& env,
                     const Matrix& nMatrixNormal, int /*nVariables*/, int16_t nCasos) {
  BusyPointer busy(env.screen);
  MessageSeparators separators(env.regional);
  return runTrapped(env.screen, [&] { ViralLoadFile(p, env, nMatrixNormal).write(nCasos); });
}

bool simularCargaViral(const ParametrosCargaViral& p, RunEnvironment& env) {
  // Failures before the file is opened are shown like the writer's own, and
  // leave the file as it was.
  int16_t nCasos = 0;
  Matrix nMatrixNormal;
  MessageSeparators separators(env.regional);
  if (p.bEfectosIndependientes != 1) {
    if (!runTrapped(env.screen, [&] {
          nCasos = caseCount(p);
          mSimularNormals(p, env, nMatrixNormal);
        }))
      return false;
    return mExportarFitxer(p, env, nMatrixNormal, 3, nCasos);
  }
  // New effects for every replicate: the matrix is checked here, as the
  // shared effects would check it, and each replicate draws its own.
  OwnEffects own;
  if (!runTrapped(env.screen, [&] {
        nCasos = caseCount(p);
        mSimularNormals(p, env, nMatrixNormal);
        own.count = effectCount(p);
        own.dispersion = dispersionOf(p, own.count);
      }))
    return false;
  BusyPointer busy(env.screen);
  return runTrapped(env.screen, [&] { ViralLoadFile(p, env, nMatrixNormal, &own).write(nCasos); });
}

}  // namespace simensayo
