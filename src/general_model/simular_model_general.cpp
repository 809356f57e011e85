#include "general_model/simular_model_general.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/once.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "effects/dispersion_matrix.h"
#include "general_model/slopes.h"
#include "numerics/leading_number.h"
#include "numerics/module1.h"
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
    writeReplicates(file, round16(replicas));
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
    for (int g = 1; g <= groups; ++g) {
      checkTreatmentRow(g);
      treatmentSlopes_[g] = slopePerVisitOneTime(p_.sEffectSize[g - 1], p_.sVisita[1]);
    }
  }

  void writeReplicates(TextFile& file, int16_t replicas) {
    const Formula formula = !ticked(p_.bModelMixte)          ? Formula::NoMixedTerms
                            : ticked(p_.bVariacionPaciente) ? Formula::MixedWithPatients
                                                            : Formula::MixedGeneric;
    for (int m = 1; m <= replicas; ++m) {
      const float s = ticked(p_.bModoCV)
                          ? narrow32(mValorNumeric(p_.sCV) * mu() / 100.0)
                          : narrow32(mValorNumeric(p_.sSdvModel));
      const int16_t groups = round16(leadingNumber(p_.sNumGrupos));
      for (int g = 1; g <= groups; ++g) {
        const int16_t patients = round16(leadingNumber(
            ticked(p_.bNumPacBalanceado) ? p_.sNumCasos : p_.sNumPacGrupo[g - 1]));
        for (int t = 1; t <= patients; ++t) {
          const int16_t visits = visitCount_.get([&] { return round16(leadingNumber(p_.sNumVisitas)); });
          for (int v = 1; v <= visits; ++v) {
            if (v > kVisits)
              fail(ErrorKind::SubscriptOutOfRange, u"hay como máximo 10 visitas (V0 a V9)");
            const float y = value(formula, s, g, t, v);
            const bool dropped = mAbandona(env_.random, dropout());
            writeLine(file, m, t, g, v, dropped, y);
          }
        }
      }
    }
  }

  float value(Formula formula, float s, int g, int t, int v) {
    switch (formula) {
      case Formula::MixedWithPatients: {
        const float e = narrow32(mNormal(env_.random, mediaError(), sdvError()));
        if (t > cases_)
          fail(ErrorKind::SubscriptOutOfRange,
               u"el paciente " + counterText(t) + u" no tiene efectos aleatorios: el grupo tiene "
               u"más pacientes que el número de pacientes por grupo");
        float y = narrow32(mu() + effects_(t, 1));
        y = narrow32((static_cast<double>(h_) + treatmentSlopes_[g] + effects_(t, 2)) * time(v) + y);
        return narrow32(static_cast<double>(e) + y);
      }
      case Formula::MixedGeneric: {
        const float y = narrow32(mNormal(env_.random, mu(), s));
        return narrow32((static_cast<double>(h_) + treatmentSlopes_[g]) * time(v) + y);
      }
      case Formula::NoMixedTerms: {
        const float e = narrow32(mNormal(env_.random, mediaError(), sdvError()));
        float y = narrow32(mNormal(env_.random, mu(), s));
        y = narrow32(shift(g) + y);
        const double rho = correlation(v);
        if (rho < 0.0 || rho > 1.0)
          fail(ErrorKind::InvalidArgument,
               u"la correlación de la visita V" + counterText(v - 1) + u" debe estar entre 0 y 1");
        const double q2 = std::sqrt(1.0 - rho);
        const double z = mNormal(env_.random, 0.0, 1.0);
        return narrow32(static_cast<double>(y) + z * q2 + e);
      }
    }
    return 0.0f;
  }

  void writeLine(TextFile& file, int m, int t, int g, int v, bool dropped, float y) {
    char* const start = file.reserve(4 * 7 + kNumberTextMax + 2);
    char* p = writeCounter(start, m);
    *p++ = ' ';
    p = writeCounter(p, t);
    *p++ = ' ';
    p = writeCounter(p, g);
    *p++ = ' ';
    p = writeCounter(p, v);
    *p++ = ' ';
    if (dropped) *p++ = '.';
    else p += formatSingle(p, y, decimal_);
    appendCrLf(p);
    file.commit(static_cast<size_t>(p + 2 - start));
  }

  double mu() { return mu_.get([&] { return mValorNumeric(p_.sMu); }); }
  double mediaError() { return mediaError_.get([&] { return mValorNumeric(p_.sMediaError); }); }
  double sdvError() { return sdvError_.get([&] { return mValorNumeric(p_.sSdvError); }); }
  float dropout() {
    return dropout_.get([&] { return narrow32(mValorNumeric(p_.sAbanonosGenerales)); });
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

  int32_t cases_ = 0;
  Matrix effects_;  // row t: a(t) in column 1, b(t) in column 2
  float h_ = 0;
  float treatmentSlopes_[kTreatmentRows + 1] = {};

  Once<double> mu_, mediaError_, sdvError_;
  Once<float> dropout_;
  Once<int16_t> visitCount_;
  Once<double> times_[kVisits], correlations_[kVisits], shifts_[kTreatmentRows];
};

}  // namespace

bool mSimularModelGeneral(const ParametrosModelGeneral& p, RunEnvironment& env) {
  BusyPointer busy(env.screen);
  return runTrapped(env.screen, [&] { GeneralModelRun(p, env).execute(); });
}

}  // namespace simensayo
