#pragma once
// The value of one line of the general model under each of its three
// formulas: a pure function of the inputs, the line's counters, the
// patient's effects and the line's normal draws, which Normals gives one
// after another (DrawnNormals straight from a source, or a NormalBatch's
// Draws made together on a helper thread), so that both ways of making
// lines compute the same floats.

#include <cmath>
#include <cstddef>

#include "common/reading.h"
#include "common/run_error.h"
#include "common/window_state.h"
#include "general_model/inputs.h"
#include "general_model/patient_effects.h"
#include "numerics/counted_normals.h"
#include "numerics/normal_approx.h"
#include "numerics/normal_draw.h"
#include "numerics/rounding.h"

namespace simensayo {

// The normal draws a line of each formula takes, two uniforms each.
constexpr size_t normalsPerLine(Formula f) { return f == Formula::NoMixedTerms ? 3 : 1; }

// A loop counter as plain digits, for messages.
Text counterText(int value);

// Formula 3: the correlation of visit v with the baseline, which must lie
// between 0 and 1.
inline double correlationOfVisit(const GeneralModelInputs& in, int v) {
  const double rho = in.correlations[v - 1].get();
  if (rho < 0.0 || rho > 1.0) [[unlikely]]
    failInField(elementName(u"txtCorrelacion", static_cast<size_t>(v - 1)), ErrorKind::InvalidArgument,
                u"la correlación de la visita V" + counterText(v - 1) + u" debe estar entre 0 y 1");
  return rho;
}

// The line of patient t of group g at visit v; s is the replicate's generic
// sd. Fails as the run fails at that line.
template <class Normals>
[[gnu::always_inline]] inline float lineValue(const GeneralModelInputs& in, Normals& normals, const PatientEffects& fx,
                                              float s, int g, int t, int v) {
  switch (in.formula) {
    case Formula::MixedWithPatients: {
      const float e = normals.normal32(in.errorMean.get(), in.errorSd.get());
      if (!fx.present)
        fail(ErrorKind::SubscriptOutOfRange, u"el paciente " + counterText(t) +
                                                 u" no tiene efectos aleatorios: el grupo tiene "
                                                 u"más pacientes que el número de pacientes por grupo");
      float y = narrow32(in.mu.get() + fx.a);
      y = narrow32((static_cast<double>(in.visitSlope.get()) + in.treatmentSlopes[g - 1].get() + fx.b) *
                       in.times[v - 1].get() +
                   y);
      return narrow32(static_cast<double>(e) + y);
    }
    case Formula::MixedGeneric: {
      const float y = normals.normal32(in.mu.get(), s);
      return narrow32(
          (static_cast<double>(in.visitSlope.get()) + in.treatmentSlopes[g - 1].get()) * in.times[v - 1].get() + y);
    }
    case Formula::NoMixedTerms: {
      const float e = normals.normal32(in.errorMean.get(), in.errorSd.get());
      float y = normals.normal32(in.mu.get(), s);
      y = narrow32(in.shifts[g - 1].get() + y);
      const double rho = correlationOfVisit(in, v);
      const double q2 = std::sqrt(1.0 - rho);
      // The standard normal z stays 64-bit until the sum is narrowed: the
      // sum made with the fast z counts where it cannot change the float.
      const NormalDraw w = normals.next();
      if constexpr (Normals::kFast) {
        const double zq = w.fast * q2;
        const double sum = static_cast<double>(y) + zq + e;
        float result;
        if (approx::certainFloat(sum, approx::kSlack * (std::fabs(zq) + std::fabs(y) + std::fabs(e) + std::fabs(sum)),
                                 result)) [[likely]]
          return result;
      }
      const double z = checkedDouble(standardNormal(w.u) * 1.0 + 0.0);
      return narrow32(static_cast<double>(y) + z * q2 + e);
    }
  }
  return 0.0f;
}

// lineValue with its draws counted against normalsPerLine: the block form
// made exactly that many for the line.
template <class Normals>
[[gnu::always_inline]] inline float checkedLineValue(const GeneralModelInputs& in, Normals& normals,
                                                     const PatientEffects& fx, float s, int g, int t, int v) {
  CountedNormals<Normals> counted(normals);
  const float y = lineValue(in, counted, fx, s, g, t, v);
  if (counted.taken != normalsPerLine(in.formula)) [[unlikely]]
    fail(ErrorKind::InvalidArgument, u"la línea no ha tomado las normales de su fórmula");
  return y;
}

}  // namespace simensayo
