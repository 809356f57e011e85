#pragma once
// The model frame of the slopes model (valor ~ grupo * tiempo, a random
// intercept and slope per patient): what its REML fit needs of a replicate.
// The fit sees each patient through Z'Z, Z'y and y'y (Z = [1 t]); patients
// of one group with the same Z'Z share it and have their Z'y and y'y summed.

#include <Eigen/Dense>
#include <span>
#include <string>
#include <vector>

#include "analysis/replicate_data.h"

namespace simensayo {

struct SlopesPattern {
  int group = 0;                  // 0-based
  double n = 0, st = 0, stt = 0;  // Z'Z = [n st; st stt]
  double count = 0;               // patients
  Eigen::Vector2d sumZy = Eigen::Vector2d::Zero();
  Eigen::Matrix2d sumZyZy = Eigen::Matrix2d::Zero();
  double sumYy = 0;
};

struct SlopesFrame {
  std::string problem;  // not empty: the replicate cannot be fitted, and why
  int groups = 0;
  long observations = 0, patients = 0;
  std::vector<long> patientsPerGroup;
  std::vector<bool> timeVariesInGroup;  // inside some patient of the group
  double centre = 0;                    // the mean value, taken from every value for digits
  std::vector<SlopesPattern> patterns;
  double residualDf() const { return static_cast<double>(observations) - 2.0 * groups; }
};

// REQUIRES: groups >= 1. Patients without observations are left out.
SlopesFrame slopesFrame(std::span<const PatientSeries> patients, int groups);

}  // namespace simensayo
