#include "general_model/simular_model_general.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "common/once.h"
#include "common/parallel_lines.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "effects/dispersion_matrix.h"
#include "general_model/slopes.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/module1.h"
#include "numerics/normal_batch.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"

namespace simensayo {
namespace {

constexpr char16_t kHeader1[] = u"SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: ";
constexpr char kHeader2[] = "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ";

constexpr int kVisits = 10;  // visit rows V0..V9

enum class Formula { MixedWithPatients, MixedGeneric, NoMixedTerms };

// Plain decimal digits of a positive loop counter.
inline char* writeCounter(char* p, int value) {
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *p++ = tmp[--n];
  return p;
}

// "m t g " of a patient's lines, made once for all of its visits.
class LinePrefix {
 public:
  static constexpr size_t kCopy = 24;  // 3 counters of at most 7 characters and their spaces

  // The prefix of these counters; at least kCopy bytes can be copied from it.
  std::string_view of(int m, int t, int g) {
    if (m != m_ || t != t_ || g != g_) {
      m_ = m, t_ = t, g_ = g;
      char* p = writeCounter(text_, m);
      *p++ = ' ';
      p = writeCounter(p, t);
      *p++ = ' ';
      p = writeCounter(p, g);
      *p++ = ' ';
      size_ = static_cast<size_t>(p - text_);
    }
    return {text_, size_};
  }

 private:
  int m_ = -1, t_ = -1, g_ = -1;
  char text_[kCopy + 12] = {};
  size_t size_ = 0;
};

Text counterText(int value) {
  char buf[12];
  char* end = writeCounter(buf, value);
  return Text(buf, end);
}

class GeneralModelRun {
 public:
  GeneralModelRun(const ParametrosModelGeneral& p, RunEnvironment& env)
      : p_(p), env_(env), decimal_(toAnsiChar(env.regional.decimal)) {}

  void execute() {
    const double replicas = leadingNumber(p_.sNumReplicas);
    drawPatientEffects();
    computeSlopes();

    TextFile file(env_.files.openForOutput(p_.sBaseDatos));
    file.writeLine(Text(kHeader1) + p_.sAbanonosGenerales);
    file.writeLine(std::string_view(kHeader2));
    const int16_t replicates = round16(replicas);
    // The program's source is the concrete UniformSource; holding it as such
    // lets the compiler inline every draw of the loop.
    const Formula formula = !ticked(p_.bModelMixte)          ? Formula::NoMixedTerms
                            : ticked(p_.bVariacionPaciente) ? Formula::MixedWithPatients
                                                            : Formula::MixedGeneric;
    auto* uniform = dynamic_cast<UniformSource*>(&env_.random);
    if (uniform && convertLineFields(formula))
      writeReplicatesInBlocks(file, replicates, formula, *uniform, parallelLineHelpers());
    else
      writeReplicates(file, replicates, formula, env_.random);
    file.close();

    if (p_.ventana == GeneralModelWindow::Form3) env_.screen.showMessage(kSimulationDoneText);
  }

 private:
  void drawPatientEffects() {
    const size_t slope = p_.slopeRow();
    Matrix dispersion = twoEffectDispersion(p_.nTipusMatriu, p_.sCovEfectos, p_.sSdv[0],
                                            p_.sSdv[slope]);
    cases_ = round32(leadingNumber(p_.sNumCasos));
    if (cases_ < 0)
      fail(ErrorKind::SubscriptOutOfRange, u"el número de pacientes no puede ser negativo");
    effects_ = Matrix(cases_, 2);
    {
      std::unique_ptr<GeneradorNormals> generator = env_.generators.create();
      int16_t kind = p_.nTipusMatriu;
      generator->Generar(0, 2, cases_, dispersion, effects_, kind);
    }
    // The window's mean and Sdv of each effect move and scale it.
    const float meanA = narrow32(mValorNumeric(p_.sMedia[0]));
    const float sdA = narrow32(mValorNumeric(p_.sSdv[0]));
    const float meanB = narrow32(mValorNumeric(p_.sMedia[slope]));
    const float sdB = narrow32(mValorNumeric(p_.sSdv[slope]));
    for (int32_t t = 1; t <= cases_; ++t) {
      effects_(t, 1) = mEscalar(effects_(t, 1), meanA, sdA);
      effects_(t, 2) = mEscalar(effects_(t, 2), meanB, sdB);
    }
  }

  void computeSlopes() {
    h_ = slopePerVisitOneTime(p_.sEfectoMedioVisita[1], p_.sVisita[1]);
    env_.outputs.setText(u"txtFijaVisita", regionalText(h_, env_.regional));
    const int16_t groups = groupCount(p_.sNumGrupos);
    groups_ = groups;
    for (int g = 1; g <= groups; ++g) {
      checkTreatmentRow(g);
      treatmentSlopes_[g] = slopePerVisitOneTime(p_.sEffectSize[g - 1], p_.sVisita[1]);
    }
  }

  // Walks replicates, groups, patients and visits, reading the counts where
  // the run reads them, and hands every line's numbers to `line`.
  template <class Line>
  void forEachLine(int16_t replicas, Line&& line) {
    for (int m = 1; m <= replicas; ++m) {
      const float s = replicateSdv();
      const int16_t groups = round16(leadingNumber(p_.sNumGrupos));
      for (int g = 1; g <= groups; ++g) {
        const int16_t patients = groupPatients(g);
        for (int t = 1; t <= patients; ++t) {
          const int16_t visits = visitCount();
          for (int v = 1; v <= visits; ++v) {
            if (v > kVisits) failTooManyVisits();
            line(s, m, g, t, v);
          }
        }
      }
    }
  }

  // Line by line, every conversion where the line first needs it.
  void writeReplicates(TextFile& file, int16_t replicas, Formula formula, RandomSource& random) {
    forEachLine(replicas, [&](float s, int m, int g, int t, int v) {
      DrawnNormals normals(random);
      const float y = value(normals, formula, s, g, t, v);
      const bool dropped = dropoutDecision(random, roundedDropout());
      writeLine(file, m, t, g, v, dropped, y);
    });
  }

  // The line's value; Normals gives its normal draws one after another
  // (DrawnNormals or NormalBatch::Draws).
  template <class Normals>
  float value(Normals& normals, Formula formula, float s, int g, int t, int v) {
    switch (formula) {
      case Formula::MixedWithPatients: {
        const float e = normals.normal32(mediaError(), sdvError());
        if (t > cases_)
          fail(ErrorKind::SubscriptOutOfRange,
               u"el paciente " + counterText(t) + u" no tiene efectos aleatorios: el grupo tiene "
               u"más pacientes que el número de pacientes por grupo");
        float y = narrow32(mu() + effects_(t, 1));
        y = narrow32((static_cast<double>(h_) + treatmentSlopes_[g] + effects_(t, 2)) * time(v) + y);
        return narrow32(static_cast<double>(e) + y);
      }
      case Formula::MixedGeneric: {
        const float y = normals.normal32(mu(), s);
        return narrow32((static_cast<double>(h_) + treatmentSlopes_[g]) * time(v) + y);
      }
      case Formula::NoMixedTerms: {
        const float e = normals.normal32(mediaError(), sdvError());
        float y = normals.normal32(mu(), s);
        y = narrow32(shift(g) + y);
        const double rho = correlation(v);
        if (rho < 0.0 || rho > 1.0)
          fail(ErrorKind::InvalidArgument,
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

  void writeLine(TextFile& file, int m, int t, int g, int v, bool dropped, float y) {
    char* const start = file.reserve(kLineMax);
    file.commit(static_cast<size_t>(lineText(start, prefix_, m, t, g, v, dropped, y) - start));
  }

  // The line's text at p; returns its end. At most kLineMax bytes.
  char* lineText(char* p, LinePrefix& prefix, int m, int t, int g, int v, bool dropped,
                 float y) const {
    const std::string_view counters = prefix.of(m, t, g);
    std::memcpy(p, counters.data(), LinePrefix::kCopy);
    p += counters.size();
    // The visit, 1 to 10, and its space.
    static constexpr char kVisitText[kVisits + 1][4] = {"", "1 ", "2 ", "3 ", "4 ", "5 ",
                                                        "6 ", "7 ", "8 ", "9 ", "10 "};
    std::memcpy(p, kVisitText[v], 4);
    p += v < 10 ? 2 : 3;
    if (dropped) *p++ = '.';
    else p += formatSingle(p, y, decimal_);
    appendCrLf(p);
    return p + 2;
  }

  static constexpr size_t kLineMax = 4 * 7 + kNumberTextMax + 2;

  // The two-step form of writeReplicates (see ParallelLines): this thread
  // walks the same loops with the same reads, a record per patient, and,
  // block by block, moves the source past the draws of every line in order
  // and reseeds it where mAbandona does, keeping the states the lines'
  // draws start from; the helpers (or this thread, without them) make a
  // block's normal draws together, then each value and its text. The
  // fields that every line converts were converted beforehand
  // (convertLineFields), so the helpers only read them.
  void writeReplicatesInBlocks(TextFile& file, int16_t replicas, Formula formula,
                               UniformSource& random, unsigned helpers) {
    // One record per patient, small, as this thread writes them: every count
    // is a 16-bit loop bound, and a patient has at most 10 visits.
    struct Patient {
      float s;
      uint16_t m, t, g;
      uint8_t visits;
    };
    // A patient's states: where its first visit's draws begin, then for each
    // visit the state its reseed leaves; the visit's dropout draw follows
    // it, then the next visit's draws.
    constexpr size_t kStates = 1 + kVisits;
    const size_t normalsPerLine = formula == Formula::NoMixedTerms ? 3 : 1;
    const double rounded = roundedDropout();
    const uint64_t valueDraws = 2 * normalsPerLine * UniformSource::kGamma;
    const uint64_t dropoutDraws = rounded != 0.0 ? UniformSource::kGamma : 0;

    auto prepare = [&](const Patient* patients, uint64_t* states, size_t count) {
      withConcreteClock(random.clock(), [&](auto& clock) {
        uint64_t state = random.state();
        for (size_t i = 0; i < count; ++i) {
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
      LinePrefix prefix;
      uint64_t starts[kMost];
      float values[kMost];
      bool dropped[kMost];
      const size_t chunkLines = kMost / normalsPerLine;
      for (size_t first = 0; first < count;) {
        // Whole patients, as many as the batch holds, and where each of
        // their lines' draws begin.
        size_t end = first, n = 0;
        for (; end < count && n + patients[end].visits <= chunkLines; ++end) {
          const uint64_t* s = states + end * kStates;
          starts[n++] = s[0];
          for (int v = 2; v <= patients[end].visits; ++v) starts[n++] = s[v - 1] + dropoutDraws;
        }
        batch.make(starts, n, normalsPerLine);
        // The values, the dropout decisions, then the texts: short loops
        // whose lines overlap. A value that fails ends the chunk there,
        // after the texts of the lines before it.
        size_t made = 0;
        std::exception_ptr failure;
        try {
          for (size_t i = first; i < end; ++i) {
            const Patient& p = patients[i];
            for (int v = 1; v <= p.visits; ++v, ++made) {
              NormalBatch::Draws normals = batch.of(made);
              values[made] = value(normals, formula, p.s, p.g, p.t, v);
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
          }
        }
        for (size_t i = first, j = 0; j < made; ++i) {
          const Patient& p = patients[i];
          for (int v = 1; v <= p.visits && j < made; ++v, ++j)
            out = lineText(out, prefix, p.m, p.t, p.g, v, dropped[j], values[j]);
        }
        if (failure) std::rethrow_exception(failure);
        first = end;
      }
    };

    ParallelLines<Patient, decltype(prepare), decltype(format)> lines(
        file, prepare, format, kStates, kVisits * kLineMax, 1024, helpers);
    try {
      forEachLine(replicas, [&](float s, int m, int g, int t, int v) {
        if (v == 1)
          lines.add(Patient{s, static_cast<uint16_t>(m), static_cast<uint16_t>(t),
                            static_cast<uint16_t>(g), 0});
        ++lines.last().visits;
      });
    } catch (...) {
      lines.finishAfter(std::current_exception());
    }
    lines.finish();
  }

  // Converts now every field that the lines of this formula read, as the
  // lines would (the first line that needs a field converts it otherwise).
  // False when one of them fails: the one-thread loop then stops at the line
  // where it is first read, as it must.
  bool convertLineFields(Formula formula) {
    try {
      roundedDropout();
      mu();
      if (formula != Formula::MixedGeneric) {
        mediaError();
        sdvError();
      }
      for (int v = 1; v <= kVisits; ++v) {
        if (formula == Formula::NoMixedTerms) correlation(v);
        else time(v);
      }
      if (formula == Formula::NoMixedTerms)
        for (int g = 1; g <= groups_; ++g) shift(g);
      return true;
    } catch (...) {
      return false;
    }
  }

  float replicateSdv() {
    return ticked(p_.bModoCV) ? narrow32(mValorNumeric(p_.sCV) * mu() / 100.0)
                              : narrow32(mValorNumeric(p_.sSdvModel));
  }
  int16_t groupPatients(int g) {
    return round16(
        leadingNumber(ticked(p_.bNumPacBalanceado) ? p_.sNumCasos : p_.sNumPacGrupo[g - 1]));
  }
  int16_t visitCount() {
    return visitCount_.get([&] { return round16(leadingNumber(p_.sNumVisitas)); });
  }
  [[noreturn]] static void failTooManyVisits() {
    fail(ErrorKind::SubscriptOutOfRange, u"hay como máximo 10 visitas (V0 a V9)");
  }

  double mu() { return mu_.get([&] { return mValorNumeric(p_.sMu); }); }
  double mediaError() { return mediaError_.get([&] { return mValorNumeric(p_.sMediaError); }); }
  double sdvError() { return sdvError_.get([&] { return mValorNumeric(p_.sSdvError); }); }
  // The percentage as mAbandona rounds it: half to even.
  double roundedDropout() {
    return dropout_.get([&] {
      return roundHalfEven(static_cast<double>(narrow32(mValorNumeric(p_.sAbanonosGenerales))));
    });
  }
  double time(int v) {
    return times_[v - 1].get([&] { return mValorNumeric(p_.sVisita[v - 1]); });
  }
  double correlation(int v) {
    return correlations_[v - 1].get([&] { return mValorNumeric(p_.sCorrelacion[v - 1]); });
  }
  double shift(int g) {
    return shifts_[g - 1].get([&] { return regionalReading(p_.sEffectSize[g - 1], env_.regional); });
  }

  const ParametrosModelGeneral& p_;
  RunEnvironment& env_;
  const char decimal_;

  LinePrefix prefix_;  // of the one-thread lines
  int32_t cases_ = 0;
  Matrix effects_;  // row t: a(t) in column 1, b(t) in column 2
  float h_ = 0;
  int groups_ = 0;  // as read before the file is opened
  float treatmentSlopes_[kTreatmentRows + 1] = {};

  Once<double> mu_, mediaError_, sdvError_;
  Once<double> dropout_;
  Once<int16_t> visitCount_;
  Once<double> times_[kVisits], correlations_[kVisits], shifts_[kTreatmentRows];
};

}  // namespace

bool mSimularModelGeneral(const ParametrosModelGeneral& p, RunEnvironment& env) {
  BusyPointer busy(env.screen);
  MessageSeparators separators(env.regional);
  return runTrapped(env.screen, [&] { GeneralModelRun(p, env).execute(); });
}

}  // namespace simensayo
