#include "general_model/run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "common/parallel_lines.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "common/window_state.h"
#include "effects/dispersion_matrix.h"
#include "effects/correlated_normals.h"
#include "effects/replicate_streams.h"
#include "general_model/csv_format.h"
#include "general_model/replay_source.h"
#include "general_model/slopes.h"
#include "general_model/text_format.h"
#include "numerics/counted_normals.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/draws.h"
#include "numerics/normal_batch.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

constexpr int kVisits = 10;  // visit rows V0..V9

enum class Formula { MixedWithPatients, MixedGeneric, NoMixedTerms };

// The normal draws a line of each formula takes (value() below), two
// uniforms each; value() checks it where it makes them.
constexpr size_t normalsPerLine(Formula f) { return f == Formula::NoMixedTerms ? 3 : 1; }

Text counterText(int value) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  Text t;
  while (n > 0) t += static_cast<char16_t>(buf[--n]);
  return t;
}

// The random effects of one patient: present unless the patient has no row
// of the run's effects matrix.
struct PatientEffects {
  double a = 0, b = 0;  // intercept and slope
  bool present = false;
};

// Everything a line reads, read once before the first line: each field its
// value or the failure that the first line using it raises. Immutable
// afterwards, so the threads that make lines share it.
struct LineInputs {
  Formula formula;
  bool monotone;          // a dropout ends the patient's visits
  float h;                // the visit slope
  float treatmentSlopes[kTreatmentRows + 1];
  Reading<double> mu, mediaError, sdvError;
  Reading<double> dropout;       // the percentage as mAbandona rounds it: half to even
  Reading<float> replicateSdv;   // the generic draw's sd, read at each replicate
  Reading<int16_t> groups, visits;
  Reading<int16_t> patients[kTreatmentRows];  // of group g at g - 1
  Reading<double> times[kVisits], correlations[kVisits], shifts[kTreatmentRows];

  // Whether every field the lines of this formula read was read: then no
  // line fails on a reading, and the lines may be made in any order.
  bool lineFieldsRead() const {
    bool ok = dropout.ok() && mu.ok();
    if (formula != Formula::MixedGeneric) ok = ok && mediaError.ok() && sdvError.ok();
    for (int v = 0; v < kVisits; ++v)
      ok = ok && (formula == Formula::NoMixedTerms ? correlations[v] : times[v]).ok();
    if (formula == Formula::NoMixedTerms)
      for (int g = 0; g < groups.get(); ++g) ok = ok && shifts[g].ok();
    return ok;
  }

  // The line's value: a pure function of the inputs, the counters and the
  // line's normalsPerLine(formula) draws, which Normals gives one after
  // another (DrawnNormals or NormalBatch::Draws).
  template <class Normals>
  float value(Normals& normals, const PatientEffects& fx, float s, int g, int t, int v) const {
    switch (formula) {
      case Formula::MixedWithPatients: {
        const float e = normals.normal32(mediaError.get(), sdvError.get());
        if (!fx.present)
          fail(ErrorKind::SubscriptOutOfRange,
               u"el paciente " + counterText(t) + u" no tiene efectos aleatorios: el grupo tiene "
               u"más pacientes que el número de pacientes por grupo");
        float y = narrow32(mu.get() + fx.a);
        y = narrow32((static_cast<double>(h) + treatmentSlopes[g] + fx.b) * times[v - 1].get() + y);
        return narrow32(static_cast<double>(e) + y);
      }
      case Formula::MixedGeneric: {
        const float y = normals.normal32(mu.get(), s);
        return narrow32((static_cast<double>(h) + treatmentSlopes[g]) * times[v - 1].get() + y);
      }
      case Formula::NoMixedTerms: {
        const float e = normals.normal32(mediaError.get(), sdvError.get());
        float y = normals.normal32(mu.get(), s);
        y = narrow32(shifts[g - 1].get() + y);
        const double rho = correlations[v - 1].get();
        if (rho < 0.0 || rho > 1.0)
          failInField(elementName(u"txtCorrelacion", static_cast<size_t>(v - 1)),
                      ErrorKind::InvalidArgument,
                      u"la correlación de la visita V" + counterText(v - 1) + u" debe estar entre 0 y 1");
        const double q2 = std::sqrt(1.0 - rho);
        // The standard normal z stays 64-bit until the sum is narrowed: the
        // sum made with the fast z counts where it cannot change the float.
        const NormalDraw w = normals.next();
        if constexpr (Normals::kFast) {
          const double zq = w.fast * q2;
          const double sum = static_cast<double>(y) + zq + e;
          float result;
          if (approx::certainFloat(sum, approx::kSlack * (std::fabs(zq) + std::fabs(y) +
                                                          std::fabs(e) + std::fabs(sum)),
                                   result)) [[likely]]
            return result;
        }
        const double z = checkedDouble(standardNormal(w.u) * 1.0 + 0.0);
        return narrow32(static_cast<double>(y) + z * q2 + e);
      }
    }
    return 0.0f;
  }

  // value() with its draws counted against normalsPerLine.
  template <class Normals>
  float checkedValue(Normals& normals, const PatientEffects& fx, float s, int g, int t, int v) const {
    CountedNormals<Normals> counted(normals);
    const float y = value(counted, fx, s, g, t, v);
    if (counted.taken != normalsPerLine(formula)) [[unlikely]]
      fail(ErrorKind::InvalidArgument, u"la línea no ha tomado las normales de su fórmula");
    return y;
  }
};

class GeneralModelRun {
 public:
  GeneralModelRun(const ParametrosModelGeneral& p, RunEnvironment& env)
      : p_(p), env_(env), independent_(ticked(p.bEfectosIndependientes)),
        streams_(independent_ ? env.replicates : nullptr) {}

  void execute() {
    const double replicas = readingField(u"txtNumReplicas", [&] { return leadingNumber(p_.sNumReplicas); });
    drawPatientEffects();
    computeSlopes();

    TextFile file(openTypedPath(env_.files, p_.sBaseDatos, u"txtBaseDatos"));
    // The header lines, then the lines in one of the file's formats.
    auto write = [&](const auto& format) {
      const int16_t replicates = readingField(u"txtNumReplicas", [&] { return round16(replicas); });
      readLineInputs();
      writeLines(file, replicates, format);
    };
    if (p_.bCsv) {
      const GeneralModelCsvFormat format(visitTimeTexts());
      format.writeHeader(file);
      write(format);
    } else {
      const GeneralModelTextFormat format(toAnsiChar(env_.regional.decimal));
      format.writeHeader(file, p_.sAbanonosGenerales);
      write(format);
    }
    file.close();

    if (p_.ventana == GeneralModelWindow::Form3) env_.screen.showMessage(kSimulationDoneText);
  }

 private:
  void drawPatientEffects() {
    const size_t slope = p_.slopeRow();
    const Text sdSlope = elementName(u"txtSdv", slope);
    Matrix dispersion = twoEffectDispersion(p_.nTipusMatriu, {p_.sCovEfectos, u"txtCov(2)"},
                                            {p_.sSdv[0], u"txtSdv(0)"}, {p_.sSdv[slope], sdSlope});
    cases_ = readingField(u"txtNumCasos", [&] { return round32(leadingNumber(p_.sNumCasos)); });
    if (cases_ < 0)
      failInField(u"txtNumCasos", ErrorKind::SubscriptOutOfRange,
                  u"el número de pacientes no puede ser negativo");
    // Patients of their own: the matrix is checked here, as the shared
    // effects would check it, and each group's effects are drawn where the
    // walk meets the group.
    const int32_t rows = independent_ ? 0 : cases_;
    effects_ = Matrix(rows, 2);
    generator_ = env_.generators.create();
    int16_t kind = p_.nTipusMatriu;
    generator_->Generar(0, 2, rows, dispersion, effects_, kind);
    if (independent_) dispersion_ = std::move(dispersion);
    else generator_.reset();
    // The window's mean and Sdv of each effect move and scale it.
    auto single = [](const Text& text, TextView control) {
      return readingField(control, [&] { return narrow32(mValorNumeric(text)); });
    };
    meanA_ = single(p_.sMedia[0], u"txtMedia(0)");
    sdA_ = single(p_.sSdv[0], u"txtSdv(0)");
    meanB_ = single(p_.sMedia[slope], elementName(u"txtMedia", slope));
    sdB_ = single(p_.sSdv[slope], sdSlope);
    scaleEffects(effects_, rows);
  }

  void scaleEffects(Matrix& effects, int32_t rows) const {
    for (int32_t t = 1; t <= rows; ++t) {
      effects(t, 1) = mEscalar(effects(t, 1), meanA_, sdA_);
      effects(t, 2) = mEscalar(effects(t, 2), meanB_, sdB_);
    }
  }

  // The effects of a group's patients, each its own draw (patients of
  // their own).
  void drawGroupEffects(int32_t patients) {
    groupEffects_ = Matrix(patients, 2);
    int16_t kind = p_.nTipusMatriu;
    generator_->Generar(0, 2, patients, dispersion_, groupEffects_, kind);
    scaleEffects(groupEffects_, patients);
  }

  // The patients of a replicate, through its groups, or -1 when a count
  // cannot be read (the walk then fails where it first needs it).
  int32_t replicatePatients() const {
    if (!in_.groups.ok()) return -1;
    int32_t all = 0;
    for (int g = 1; g <= in_.groups.get(); ++g) {
      if (g > kTreatmentRows || !in_.patients[g - 1].ok()) return -1;
      all += std::max<int16_t>(in_.patients[g - 1].get(), 0);
    }
    return all;
  }

  // Row t of the shared effects, or row t of those drawn for the replicate
  // or the group.
  PatientEffects effectsOf(int t) const {
    if (independent_) return {groupEffects_(t, 1), groupEffects_(t, 2), true};
    if (t > cases_) return {};
    return {effects_(t, 1), effects_(t, 2), true};
  }

  // Each visit's time as the CSV file writes it: shortest decimal text with
  // a point; empty where the time cannot be read.
  std::array<std::string, kVisits> visitTimeTexts() const {
    std::array<std::string, kVisits> texts;
    for (int v = 0; v < kVisits; ++v) {
      try {
        texts[v] = csvNumber(mValorNumeric(p_.sVisita[v]));
      } catch (const RunError&) {
      }
    }
    return texts;
  }

  void computeSlopes() {
    const FieldText timeV1{p_.sVisita[1], u"txtVisita(1)"};
    h_ = slopePerVisitOneTime({p_.sEfectoMedioVisita[1], u"txtEfectoMedioVisita(1)"}, timeV1);
    env_.outputs.setText(u"txtFijaVisita", regionalText(h_, env_.regional));
    const int16_t groups = groupCount(p_.sNumGrupos);
    for (int g = 1; g <= groups; ++g) {
      checkTreatmentRow(g);
      treatmentSlopes_[g] = slopePerVisitOneTime(
          {p_.sEffectSize[g - 1], elementName(u"txtEffectSize", static_cast<size_t>(g - 1))}, timeV1);
    }
  }

  void readLineInputs() {
    in_.formula = !ticked(p_.bModelMixte)          ? Formula::NoMixedTerms
                  : ticked(p_.bVariacionPaciente) ? Formula::MixedWithPatients
                                                  : Formula::MixedGeneric;
    in_.monotone = ticked(p_.bAbandonoDefinitivo);
    in_.h = h_;
    std::copy(std::begin(treatmentSlopes_), std::end(treatmentSlopes_), in_.treatmentSlopes);
    // Each reading's failure names its field.
    auto tolerant = [](const Text& text, TextView control) {
      return Reading<double>::of(control, [&] { return mValorNumeric(text); });
    };
    in_.mu = tolerant(p_.sMu, u"Mu");
    in_.mediaError = tolerant(p_.sMediaError, u"txtMediaError");
    in_.sdvError = tolerant(p_.sSdvError, u"txtSdvError");
    in_.dropout = Reading<double>::of(u"txtAbanonosGenerales", [&] {
      return roundHalfEven(static_cast<double>(narrow32(mValorNumeric(p_.sAbanonosGenerales))));
    });
    // As a %CV of alfa, the sd comes from two fields: only the reading of
    // each names it.
    if (ticked(p_.bModoCV))
      in_.replicateSdv = Reading<float>::of([&] {
        return narrow32(readingField(u"txtCV", [&] { return mValorNumeric(p_.sCV); }) * in_.mu.get() / 100.0);
      });
    else
      in_.replicateSdv = Reading<float>::of(u"txtSdvModel", [&] { return narrow32(mValorNumeric(p_.sSdvModel)); });
    auto count = [](const Text& text, TextView control) {
      return Reading<int16_t>::of(control, [&] { return round16(leadingNumber(text)); });
    };
    in_.groups = count(p_.sNumGrupos, u"txtNumGrupos");
    in_.visits = count(p_.sNumVisitas, u"txtNumVisitas");
    for (int g = 1; g <= kTreatmentRows; ++g) {
      const size_t row = static_cast<size_t>(g - 1);
      in_.patients[row] = ticked(p_.bNumPacBalanceado)
                              ? count(p_.sNumCasos, u"txtNumCasos")
                              : count(p_.sNumPacGrupo[row], elementName(u"txtNumPacGrupo", row));
      in_.shifts[row] = Reading<double>::of(elementName(u"txtEffectSize", row),
                                            [&] { return regionalReading(p_.sEffectSize[row], env_.regional); });
    }
    for (int v = 1; v <= kVisits; ++v) {
      const size_t row = static_cast<size_t>(v - 1);
      in_.times[row] = tolerant(p_.sVisita[row], elementName(u"txtVisita", row));
      in_.correlations[row] = tolerant(p_.sCorrelacion[row], elementName(u"txtCorrelacion", row));
    }
  }

  // The one walk over replicates, groups, patients and visits, raising a
  // count's failure where the walk first needs it; hands every line's
  // counters to `line`.
  // With patients of their own, each group's effects are drawn as the walk
  // meets it; with the replicates' own streams, `replicate` is called as
  // each replicate starts (before its effects), and the walk covers only
  // the replicates of the streams' range.
  template <class Replicate, class Line>
  void forEachLine(int16_t replicas, Replicate&& replicate, Line&& line) {
    int first = 1, last = replicas;
    if (streams_) {
      first = streams_->range().first;
      last = std::min<int>(replicas, streams_->range().last);
    }
    for (int m = first; m <= last; ++m) {
      if (streams_) {
        generator_ = streams_->generator(m);
        replicate(m);
      }
      const float s = in_.replicateSdv.get();
      // Patients of their own: the whole replicate's effects at once where
      // every count can be read (the same draws as group by group).
      const int32_t all = independent_ ? replicatePatients() : -1;
      if (all >= 0) drawGroupEffects(all);
      const int16_t groups = in_.groups.get();
      int patient = 0;  // through the groups of the replicate
      for (int g = 1; g <= groups; ++g) {
        const int16_t patients = in_.patients[g - 1].get();
        if (independent_ && all < 0) drawGroupEffects(std::max<int32_t>(patients, 0));
        const int32_t rowBase = all >= 0 ? patient : 0;
        for (int t = 1; t <= patients; ++t) {
          ++patient;
          const PatientEffects fx = effectsOf(rowBase + t);
          const int16_t visits = in_.visits.get();
          for (int v = 1; v <= visits; ++v) {
            if (v > kVisits) failTooManyVisits();
            line(fx, s, m, g, t, v, patient);
          }
        }
      }
    }
  }

  // The data lines in a line format (GeneralModelTextFormat and any other
  // object with its members).
  template <class Format>
  void writeLines(TextFile& file, int16_t replicates, const Format& format) {
    // The program's source is the concrete UniformSource; holding it as such
    // lets the compiler inline every draw of the loop.
    auto* uniform = dynamic_cast<UniformSource*>(&env_.random);
    if (uniform && in_.lineFieldsRead())
      writeReplicatesInBlocks(file, replicates, format, *uniform, parallelLineHelpers());
    else
      writeReplicates(file, replicates, format, env_.random);
  }

  // Line by line, with any random source: the draws, the value, the
  // dropout decision and the text of each line in turn.
  template <class Format>
  void writeReplicates(TextFile& file, int16_t replicas, const Format& lineFormat,
                       RandomSource& random) {
    typename Format::Cursor cursor;
    bool gone = false;  // the patient has left for good
    forEachLine(
        replicas, [&](int m) { streams_->start(m); },
        [&](const PatientEffects& fx, float s, int m, int g, int t, int v, int patient) {
          DrawnNormals normals(random);
          const float y = in_.checkedValue(normals, fx, s, g, t, v);
          bool dropped = dropoutDecision(random, in_.dropout.get());
          if (in_.monotone) {
            if (v == 1) gone = false;
            dropped = gone = v > 1 && (gone || dropped);
          }
          char* const start = file.reserve(Format::kLineMax);
          file.commit(static_cast<size_t>(
              lineFormat.line(start, cursor, {m, t, g, v, dropped, y, patient}) - start));
        });
  }

  // The same lines in two steps (see ParallelLines), with the program's
  // own source: this thread walks the same loops, a record per patient,
  // and, block by block, moves the source past the draws of every line in
  // order and reseeds it where mAbandona does, keeping the states the
  // lines' draws start from; the helpers (or this thread, without them)
  // make a block's normal draws together, then each value and its text,
  // reading only the immutable inputs.
  template <class Format>
  void writeReplicatesInBlocks(TextFile& file, int16_t replicas, const Format& lineFormat,
                               UniformSource& random, unsigned helpers) {
    // One record per patient, small, as this thread writes them: every count
    // is a 16-bit loop bound, and a patient has at most 10 visits.
    struct Patient {
      PatientEffects fx;
      float s;
      int32_t patient;  // within the replicate, through its groups
      uint16_t m, t, g;
      uint8_t visits;
      bool restart;  // the first of its replicate, which starts its own streams
    };
    // A patient's states: where its first visit's draws begin, then for each
    // visit the state its reseed leaves; the visit's dropout draw follows
    // it, then the next visit's draws.
    constexpr size_t kStates = 1 + kVisits;
    const LineInputs& in = in_;
    const size_t normals = normalsPerLine(in.formula);
    const double rounded = in.dropout.get();
    const uint64_t valueDraws = 2 * normals * UniformSource::kGamma;
    const uint64_t dropoutDraws = rounded != 0.0 ? UniformSource::kGamma : 0;

    auto prepare = [&](const Patient* patients, uint64_t* states, size_t count) {
      withConcreteClock(random.clock(), [&](auto& clock) {
        uint64_t state = random.state();
        for (size_t i = 0; i < count; ++i) {
          if (patients[i].restart) state = streams_->restart(patients[i].m);
          uint64_t* s = states + i * kStates;
          s[0] = state;
          for (int v = 1; v <= patients[i].visits; ++v) {
            state = UniformSource::reseeded(state + valueDraws, clock.ticks());
            s[v] = state;
            state += dropoutDraws;
          }
        }
        random.setState(state);
      });
    };

    auto format = [&](const Patient* patients, const uint64_t* states, size_t count, char*& out) {
      constexpr size_t kMost = NormalBatch::kCapacity;
      NormalBatch batch;
      typename Format::Cursor cursor;
      uint64_t starts[kMost];
      float values[kMost];
      bool dropped[kMost];
      const size_t chunkLines = kMost / normals;
      for (size_t first = 0; first < count;) {
        // Whole patients, as many as the batch holds, and where each of
        // their lines' draws begin.
        size_t end = first, n = 0;
        for (; end < count && n + patients[end].visits <= chunkLines; ++end) {
          const uint64_t* s = states + end * kStates;
          starts[n++] = s[0];
          for (int v = 2; v <= patients[end].visits; ++v) starts[n++] = s[v - 1] + dropoutDraws;
        }
        batch.make(starts, n, normals);
        // The values, the dropout decisions, then the texts: short loops
        // whose lines overlap. A value that fails ends the chunk there,
        // after the texts of the lines before it.
        size_t made = 0;
        std::exception_ptr failure;
        try {
          for (size_t i = first; i < end; ++i) {
            const Patient& p = patients[i];
            for (int v = 1; v <= p.visits; ++v, ++made) {
              NormalBatch::Draws draws = batch.of(made);
              values[made] = in.checkedValue(draws, p.fx, p.s, p.g, p.t, v);
            }
          }
        } catch (...) {
          failure = std::current_exception();
        }
        for (size_t i = first, j = 0; j < made; ++i) {
          const uint64_t* s = states + i * kStates;
          for (int v = 1; v <= patients[i].visits && j < made; ++v, ++j) {
            ReplaySource after(s[v]);
            dropped[j] = dropoutDecision(after, rounded);
            if (in.monotone) dropped[j] = v > 1 && (dropped[j - 1] || dropped[j]);
          }
        }
        for (size_t i = first, j = 0; j < made; ++i) {
          const Patient& p = patients[i];
          for (int v = 1; v <= p.visits && j < made; ++v, ++j)
            out = lineFormat.line(out, cursor, {p.m, p.t, p.g, v, dropped[j], values[j], p.patient});
        }
        if (failure) std::rethrow_exception(failure);
        first = end;
      }
    };

    ParallelLines<Patient, decltype(prepare), decltype(format)> lines(
        file, prepare, format, kStates, kVisits * Format::kLineMax, 1024, helpers);
    try {
      bool restart = false;
      forEachLine(
          replicas, [&](int) { restart = true; },
          [&](const PatientEffects& fx, float s, int m, int g, int t, int v, int patient) {
            if (v == 1) {
              lines.add(Patient{fx, s, patient, static_cast<uint16_t>(m), static_cast<uint16_t>(t),
                                static_cast<uint16_t>(g), 0, restart});
              restart = false;
            }
            ++lines.last().visits;
          });
    } catch (...) {
      lines.finishAfter(std::current_exception());
    }
    lines.finish();
  }

  [[noreturn]] static void failTooManyVisits() {
    failInField(u"txtNumVisitas", ErrorKind::SubscriptOutOfRange, u"hay como máximo 10 visitas (V0 a V9)");
  }

  const ParametrosModelGeneral& p_;
  RunEnvironment& env_;

  const bool independent_;           // patients of their own
  ReplicateStreams* const streams_;  // the replicates' own streams, or none
  int32_t cases_ = 0;
  Matrix effects_;  // row t: a(t) in column 1, b(t) in column 2
  // Patients of their own: the dispersion matrix, the generator and the
  // effects of the group the walk is in.
  Matrix dispersion_, groupEffects_;
  std::unique_ptr<GeneradorNormals> generator_;
  float meanA_ = 0, sdA_ = 0, meanB_ = 0, sdB_ = 0;
  float h_ = 0;
  float treatmentSlopes_[kTreatmentRows + 1] = {};
  LineInputs in_;  // read once, before the first line
};

}  // namespace

bool mSimularModelGeneral(const ParametrosModelGeneral& p, RunEnvironment& env) {
  BusyPointer busy(env.screen);
  MessageSeparators separators(env.regional);
  return runTrapped(env.screen, [&] { GeneralModelRun(p, env).execute(); });
}

}  // namespace simensayo
