#pragma once
// The patients' random effects of a general-model run: drawn once for the
// whole run (row t for patient t of every group and replicate), or, with
// patients of their own, drawn anew for every replicate (or group) from the
// same dispersion matrix; each moved and scaled by the window's mean and
// Sdv of its effect.

#include <cstdint>
#include <memory>

#include "common/run_environment.h"
#include "effects/correlated_normals.h"
#include "effects/matrix.h"
#include "general_model/inputs.h"

namespace simensayo {

// The random effects of one patient: present unless the patient has no row
// of the run's effects matrix.
struct PatientEffects {
  double a = 0, b = 0;  // intercept and slope
  bool present = false;
};

class PatientEffectsSource {
 public:
  // Steps 3 to 5 of the run: the dispersion matrix, the case count, the one
  // generator call and the readings of the effects' means and Sdvs, each
  // raising its failure in that order. With patients of their own the
  // matrix is checked here (the generator's call for no case), as the
  // shared effects would check it.
  PatientEffectsSource(const GeneralModelInputs& in, GeneratorFactory& generators);

  // Patients of their own: a new replicate's generator (its own stream).
  void useGenerator(std::unique_ptr<GeneradorNormals> generator) { generator_ = std::move(generator); }
  // Patients of their own: draws the effects of `patients` patients, row t
  // for the t-th of them.
  void draw(int32_t patients);

  // Row t of the shared effects, or of those drawn last.
  PatientEffects of(int32_t t) const {
    if (independent_) return {drawn_(t, 1), drawn_(t, 2), true};
    if (t > cases_) return {};
    return {shared_(t, 1), shared_(t, 2), true};
  }

 private:
  void scale(Matrix& effects, int32_t rows) const;

  const bool independent_;
  const int16_t kind_;
  int32_t cases_ = 0;
  Matrix shared_;  // row t: a(t) in column 1, b(t) in column 2
  // Patients of their own: the dispersion matrix, the generator and the
  // effects drawn last.
  Matrix dispersion_, drawn_;
  std::unique_ptr<GeneradorNormals> generator_;
  float meanA_ = 0, sdA_ = 0, meanB_ = 0, sdB_ = 0;
};

}  // namespace simensayo
