/*
 * Fills two-column matrices with generator draws, then gives each column its own mean and Sdv. The
 * constructor makes the shared effects once, while draw makes a fresh matrix on each call from the
 * kept dispersion matrix and the current generator.
 */
#include "general_model/patient_effects.h"

#include "numerics/draws.h"

namespace simensayo {

PatientEffectsSource::PatientEffectsSource(const GeneralModelInputs& in, GeneratorFactory& generators)
    : independent_(in.independentPatients), kind_(in.dispersionKind) {
  Matrix dispersion = in.dispersion.get();
  cases_ = in.cases.get();
  const int32_t rows = independent_ ? 0 : cases_;
  shared_ = Matrix(rows, 2);
  generator_ = generators.create();
  int16_t kind = kind_;
  generator_->Generar(0, 2, rows, dispersion, shared_, kind);
  // Shared effects drop the generator after its single use, so draw may be called for independent
  // patients only.
  if (independent_) dispersion_ = std::move(dispersion);
  else generator_.reset();
  meanA_ = in.effectMean[0].get();
  sdA_ = in.effectSd[0].get();
  meanB_ = in.effectMean[1].get();
  sdB_ = in.effectSd[1].get();
  scale(shared_, rows);
}

void PatientEffectsSource::draw(int32_t patients) {
  drawn_ = Matrix(patients, 2);
  int16_t kind = kind_;
  generator_->Generar(0, 2, patients, dispersion_, drawn_, kind);
  scale(drawn_, patients);
}

void PatientEffectsSource::scale(Matrix& effects, int32_t rows) const {
  for (int32_t t = 1; t <= rows; ++t) {
    effects(t, 1) = mEscalar(effects(t, 1), meanA_, sdA_);
    effects(t, 2) = mEscalar(effects(t, 2), meanB_, sdB_);
  }
}

}  // namespace simensayo
