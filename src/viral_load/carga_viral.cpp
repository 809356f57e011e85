#include "viral_load/carga_viral.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/once.h"
#include "common/parallel_lines.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "effects/dispersion_matrix.h"
#include "numerics/leading_number.h"
#include "numerics/message_numbers.h"
#include "numerics/module1.h"
#include "numerics/normal_batch.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"

namespace simensayo {
namespace {

constexpr char kHeader[] =
    "REPLICA, INDIVIDUO, TRATAMIENTO(0,1), VISITA(0,1,3,6,9,12,15,18,21,24), LOG_CV ";

constexpr int kVisits = 10;
constexpr int16_t kVisitTimes[kVisits] = {0, 1, 3, 6, 9, 12, 15, 18, 21, 24};
// Each visit time and its blank.
constexpr char kVisitTimeTexts[kVisits][4] = {"0 ",  "1 ",  "3 ",  "6 ",  "9 ",
                                              "12 ", "15 ", "18 ", "21 ", "24 "};

// "r i k " of the longest counters, the longest visit time and blank, the
// value with three decimals (a 32-bit float has at most 39 whole digits),
// CR LF.
constexpr size_t kLineMax = 3 * 7 + 3 + 48 + 2;
constexpr size_t kPrefixCopy = 24;  // "r i k " is at most 3 * 7 bytes

int16_t caseCount(const ParametrosCargaViral& p) {
  const double n = leadingNumber(p.sNumCasos);
  try {
    return round16(n);
  } catch (const RunError&) {
    fail(ErrorKind::Overflow, u"el número de pacientes no cabe en un entero de 16 bits (de " +
                                  messageWhole(-32768) + u" a " + messageWhole(32767) + u")");
  }
}

}  // namespace

size_t formatValue(char* out, float value, char decimal) {
  // A 32-bit float times 1000 is exact in a 64-bit one, so rounding that
  // product (halves to even) gives what the pattern's exact rounding gives.
  // Below 2^51, adding and taking away 1.5 x 2^52 is that rounding.
  const double scaled = static_cast<double>(value) * 1000.0;
  if (!(std::fabs(scaled) < 0x1p51)) return formatPattern(out, value, 0, 3, decimal);
  constexpr double kRound = 0x1.8p52;
  const int64_t n = static_cast<int64_t>((scaled + kRound) - kRound);
  char* p = out;
  *p = '-';
  p += n < 0;
  const uint64_t magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
  if (magnitude < 100000000) [[likely]] {
    // Five whole digits and three decimals, one byte each (see
    // eightDigitBytes); the whole ones without their leading zeros, stored
    // as words within the first 10 bytes.
    const uint64_t digits = eightDigitBytes(static_cast<uint32_t>(magnitude));
    const uint64_t ascii = digits + 0x3030303030303030ULL;
    const uint64_t wholeDigits = digits & 0xFFFFFFFFFFULL;
    const int zeros = wholeDigits == 0 ? 5 : __builtin_ctzll(wholeDigits) / 8;
    const uint64_t whole = ascii >> (8 * zeros);
    std::memcpy(p, &whole, 8);
    p += 5 - zeros;
    const uint32_t decimals = static_cast<unsigned char>(decimal) |
                              static_cast<uint32_t>((ascii >> 40) & 0xFFFFFF) << 8;
    std::memcpy(p, &decimals, 4);
    return static_cast<size_t>(p + 4 - out);
  }
  const uint64_t whole = magnitude / 1000;
  const uint32_t frac = static_cast<uint32_t>(magnitude % 1000);
  p += formatWhole(p, static_cast<int64_t>(whole));
  p[0] = decimal;
  p[1] = static_cast<char>('0' + frac / 100);
  p[2] = static_cast<char>('0' + frac / 10 % 10);
  p[3] = static_cast<char>('0' + frac % 10);
  return static_cast<size_t>(p + 4 - out);
}

namespace {

class ViralLoadFile {
 public:
  ViralLoadFile(const ParametrosCargaViral& p, RunEnvironment& env, const Matrix& effects)
      : p_(p), env_(env), effects_(effects), decimal_(toAnsiChar(env.regional.decimal)) {}

  void write(int16_t nCasos) {
    const double nNumReplicas = leadingNumber(p_.sNumReplicas);
    TextFile file(env_.files.openForOutput(p_.sBaseDatos));
    file.writeLine(std::string_view(kHeader));
    // 32-bit counters: a bound of 32,767 ends the loop instead of overflowing.
    const int replicas = round16(nNumReplicas);
    const int firstGroupEnd = nCasos / 2;  // a non-negative count: floor
    auto* uniform = dynamic_cast<UniformSource*>(&env_.random);
    if (uniform && convertCaseFields()) {
      writeInBlocks(file, replicas, firstGroupEnd, nCasos, *uniform, parallelLineHelpers());
    } else {
      for (int r = 1; r <= replicas; ++r) {
        for (int i = 1; i <= firstGroupEnd; ++i) writeCase(file, r, i, 1);
        for (int i = firstGroupEnd + 1; i <= nCasos; ++i) writeCase(file, r, i, 2);
      }
    }
    file.close();
  }

 private:
  // The ten lines of case i. The intercept and treatment parts and the slope
  // do not depend on the visit; they are formed before the first line, where
  // the line order would form them too, so a failure strikes the same line.
  void writeCase(TextFile& file, int r, int i, int k) {
    char* const start = file.reserve(kVisits * kLineMax);
    char* out = start;
    try {
      DrawnNormals normals(env_.random);
      caseLines(normals, r, i, k, out);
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
  void writeInBlocks(TextFile& file, int replicas, int firstGroupEnd, int nCasos,
                     UniformSource& random, unsigned helpers) {
    struct Case {
      int r, i, k;
    };
    auto format = [&](const Case* cases, const uint64_t* states, size_t count, char*& out) {
      NormalBatch batch;
      constexpr size_t kChunk = NormalBatch::kCapacity / static_cast<size_t>(kVisits);
      for (size_t begin = 0; begin < count; begin += kChunk) {
        const size_t n = std::min(kChunk, count - begin);
        batch.make(states + begin, n, static_cast<size_t>(kVisits));
        for (size_t j = 0; j < n; ++j) {
          const Case& c = cases[begin + j];
          NormalBatch::Draws normals = batch.of(j);
          caseLines(normals, c.r, c.i, c.k, out);
        }
      }
    };
    // Each case's twenty draws follow the last case's.
    auto prepare = [&](const Case*, uint64_t* states, size_t count) {
      uint64_t state = random.state();
      for (size_t i = 0; i < count; ++i, state += 2 * kVisits * UniformSource::kGamma)
        states[i] = state;
      random.setState(state);
    };
    ParallelLines<Case, decltype(prepare), decltype(format)> cases(
        file, prepare, format, 1, kVisits * kLineMax, 1024, helpers);
    try {
      for (int r = 1; r <= replicas; ++r)
        for (int i = 1; i <= nCasos; ++i) cases.add(Case{r, i, i <= firstGroupEnd ? 1 : 2});
    } catch (...) {
      cases.finishAfter(std::current_exception());
    }
    cases.finish();
  }

  // Converts now every field that the lines read, as the first line would;
  // false when one fails (the one-thread loop then fails where it must).
  // Afterwards the helpers only read the conversions.
  bool convertCaseFields() {
    try {
      fijaIntercept();
      fijaTratamiento();
      fijaVisita();
      for (int v = 1; v <= 3; ++v) {
        media(v);
        sdv(v);
      }
      for (int k = 1; k <= 2; ++k) {
        mediaError(k);
        sdvError(k);
      }
      return true;
    } catch (...) {
      return false;
    }
  }

  // Writes the ten lines of case i at out, moving out past each one.
  // Normals gives the case's normal draws one after another (DrawnNormals
  // or NormalBatch::Draws).
  template <class Normals>
  void caseLines(Normals& normals, int r, int i, int k, char*& out) {
    const float b0 = narrow32(fijaIntercept() + mEscalar(effects_(i, 1), media(1), sdv(1)));
    const float b1 = narrow32((k - 1) * fijaTratamiento() + mEscalar(effects_(i, 2), media(2), sdv(2)));
    const double slope = fijaVisita() + mEscalar(effects_(i, 3), media(3), sdv(3));
    const double b01 = static_cast<double>(b0) + b1;

    char prefix[kPrefixCopy] = {};
    char* q = prefix;
    q += formatWhole(q, r);
    *q++ = ' ';
    q += formatWhole(q, i);
    *q++ = ' ';
    *q++ = static_cast<char>('0' + k);
    *q++ = ' ';
    const size_t prefixSize = static_cast<size_t>(q - prefix);

    for (int j = 0; j < kVisits; ++j) {
      const int t = kVisitTimes[j];
      const float b2 = narrow32(slope * t);
      const float e = normals.normal32(mediaError(k), sdvError(k));
      const float v = narrow32((b01 + b2) + e);

      char* p = out;
      std::memcpy(p, prefix, kPrefixCopy);  // a whole copy; the line has room
      p += prefixSize;
      std::memcpy(p, kVisitTimeTexts[j], 4);
      p += t < 10 ? 2 : 3;
      p += formatValue(p, v, decimal_);
      appendCrLf(p);
      out = p + 2;
    }
  }

  double fijaIntercept() { return fijaIntercept_.get([&] { return mValorNumeric(p_.sFijaIntercept); }); }
  double fijaTratamiento() {
    return fijaTratamiento_.get([&] { return mValorNumeric(p_.sFijaTratamiento); });
  }
  double fijaVisita() { return fijaVisita_.get([&] { return mValorNumeric(p_.sFijaVisita); }); }
  float media(int v) {
    return media_[v].get([&] { return regionalReadingSingle(p_.sMedia[v], env_.regional); });
  }
  float sdv(int v) {
    return sdv_[v].get([&] { return regionalReadingSingle(p_.sSdv[v], env_.regional); });
  }
  // The first group reads the error's fields by regional reading, the second
  // by tolerant reading; they differ under a decimal point setting.
  double mediaError(int k) {
    return mediaError_[k - 1].get([&] {
      return k == 1 ? regionalReading(p_.sMedia[0], env_.regional) : mValorNumeric(p_.sMedia[0]);
    });
  }
  double sdvError(int k) {
    return sdvError_[k - 1].get([&] {
      return k == 1 ? regionalReading(p_.sSdv[0], env_.regional) : mValorNumeric(p_.sSdv[0]);
    });
  }

  const ParametrosCargaViral& p_;
  RunEnvironment& env_;
  const Matrix& effects_;
  const char decimal_;

  Once<double> fijaIntercept_, fijaTratamiento_, fijaVisita_;
  Once<float> media_[4], sdv_[4];
  Once<double> mediaError_[2], sdvError_[2];
};

}  // namespace

void mSimularNormals(const ParametrosCargaViral& p, RunEnvironment& env, Matrix& nMatrixNormal) {
  const int32_t q = round32(leadingNumber(p.sNumVariables));
  Matrix dispersion = threeEffectDispersion(
      q, p.nTipusMatriu, {p.sCov2, p.sCov3, p.sCov5, p.sSdv[1], p.sSdv[2], p.sSdv[3]});
  const int32_t n = round32(leadingNumber(p.sNumCasos));
  if (n < 0) fail(ErrorKind::SubscriptOutOfRange, u"el número de pacientes no puede ser negativo");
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
  if (!runTrapped(env.screen, [&] {
        nCasos = caseCount(p);
        mSimularNormals(p, env, nMatrixNormal);
      }))
    return false;
  return mExportarFitxer(p, env, nMatrixNormal, 3, nCasos);
}

}  // namespace simensayo
