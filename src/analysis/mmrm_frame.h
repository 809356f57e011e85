#pragma once
// The model frame of the MMRM (valor ~ grupo * factor(visita), an
// unstructured covariance of the visits shared by the groups): what its REML
// fit needs of a replicate. A patient is seen through its visit pattern (the
// visits it has, in order) and its values there; the patients of one group
// with the same pattern share their sums (of y and of y y'), so the fit works
// on a sub-matrix of the covariance per pattern, never per patient.

#include <Eigen/Dense>
#include <span>
#include <string>
#include <vector>

#include "analysis/replicate_data.h"

namespace simensayo {

// How the means depend on the fixed effects beta: the mean of group g at
// visit v is cells[g].row(v) * beta. The MMRM's own design is the cell means
// (cellMeansDesign); another design lets the same fit serve a reduced mean
// model (a treatment effect constant over the visits, say).
struct MmrmMeanDesign {
  std::vector<Eigen::MatrixXd> cells;  // per group, V x p
  // beta of the mean 1 in every cell (cells[g] * constant = 1 for each g): the
  // frame's centre moves the fixed effects along it.
  Eigen::VectorXd constant;
  // Every group's means are their own block of beta: the fit then keeps
  // the groups apart (X'V^-1 X is block diagonal).
  bool cellMeans = false;
  // Covariates of the patients (a value each, the same at every visit): a
  // patient of group g with covariates z has at visit v the mean
  // (cells[g].row(v) + sum_c z_c covariateCells[g].row(c V + v)) * beta.
  int covariates = 0;
  std::vector<Eigen::MatrixXd> covariateCells;  // per group, (covariates V) x p; empty without covariates
  int parameters() const { return static_cast<int>(constant.size()); }
};

// The cell means: beta[g * V + v] is the mean of group g at visit v.
MmrmMeanDesign cellMeansDesign(int groups, int visits);
// The cell means and a slope per covariate and visit shared by the groups:
// beta[g * V + v] is the mean of group g at visit v at covariates 0, and
// beta[G V + c V + v] the slope of covariate c at visit v.
MmrmMeanDesign covariateSlopesDesign(int groups, int visits, int covariates);

struct MmrmPatternGroup {
  int group = 0;  // 0-based
  double count = 0;
  Eigen::VectorXd sumY;   // over the pattern's visits, centred values
  Eigen::MatrixXd sumYy;  // sum of y y'
  // With covariates z (centred): the sums of z, of z z' and of y z' (m x
  // covariates); empty without them.
  Eigen::VectorXd sumZ;
  Eigen::MatrixXd sumZz, sumYz;
  // The sum of w_j w_k over the patients, w = (1, z): the count, sums of z
  // and of z z'.
  double moment(int j, int k) const {
    if (j == 0) return k == 0 ? count : sumZ[k - 1];
    return k == 0 ? sumZ[j - 1] : sumZz(j - 1, k - 1);
  }
  // With covariates, each patient's own (what the sums cannot give: the
  // cluster sandwich, whose patients' designs differ): their centred values
  // one patient after another (m each), and their centred covariates
  // (`covariates` each); empty without them.
  std::vector<double> patientValues, patientCovariates;
};

struct MmrmPattern {
  std::vector<int> visits;               // indices into MmrmFrame::visitNumbers, ascending
  double count = 0;                      // patients, every group
  std::vector<MmrmPatternGroup> groups;  // the groups that have the pattern
};

struct MmrmFrame {
  std::string problem;  // not empty: the replicate cannot be fitted, and why
  int groups = 0;
  long observations = 0, patients = 0;
  // The visits some patient has, ascending: their numbers (or, where the
  // source gives none, their order among the distinct times, from 1).
  std::vector<int> visitNumbers;
  double centre = 0;  // the mean value, taken from every value for digits
  // With covariates: their means over the patients, taken from them.
  std::vector<double> covariateCentres;
  std::vector<MmrmPattern> patterns;
  MmrmMeanDesign design;
  int visits() const { return static_cast<int>(visitNumbers.size()); }
  double residualDf() const { return static_cast<double>(observations) - design.parameters(); }
};

// REQUIRES: groups >= 1. Patients without observations are left out. A visit
// is known by its number; where no observation of the replicate has one, by
// its time. The problems it reports: a group out of range or without data, a
// visit without data in some group, two visits never observed together in
// one patient (their covariance cannot be estimated), a visit twice in a
// patient, values that are not finite, fewer observations than means.
MmrmFrame mmrmFrame(std::span<const PatientSeries> patients, int groups);

// The frame of the change from baseline on the baseline: the values at the
// visits after the first (visit number 1, or where no observation says its
// number the earliest time) less the patient's value there, the baseline a
// covariate (covariateSlopesDesign: a mean per group and later visit at the
// mean baseline, a slope of the baseline per later visit). Patients without
// the first visit or without a later one are left out. Besides mmrmFrame's
// problems: no patient with both, a baseline the same in every patient.
MmrmFrame mmrmChangeFrame(std::span<const PatientSeries> patients, int groups);

}  // namespace simensayo
