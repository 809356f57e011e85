#pragma once
// The power of a design by formula, where one exists: the power of the
// analysis's comparison of group g with group 1 (and of the F test of every
// comparison) when the fit's covariance is the model's.
//
// Each group's fixed effects (the analysis's MeanModel: a line in time for
// the slopes model, a mean per visit for the MMRM) have the expected
// information n_g sum_S pi_S X_S' Sigma_S^-1 X_S over the patterns S of
// visits observed, pi_S their chances under the design's dropout (monotone
// or intermittent, at the rate of each group and visit, drawn completely at
// random), X_S and Sigma_S the rows of the observed visits and the model's
// covariance of their values (Sigma: formula 1's intercept, slope and error;
// formulas 2 and 3 independent values of the model's sd at each visit). An
// analysis given the baseline (the adjusted MMRM) has the information of
// its later visits, with their covariance given the first, over the
// patients with the first visit and a later one, and one df less (the
// baseline's slope). Its comparisons' variance given the groups' mean
// baselines, which differ by chance, is the inverse information's times
// 1 + chi2_1 / chi2_(m - G): their power is the t test's averaged over that
// ratio, the F test's at its mean (m - G - 1) / (m - G - 2). The
// compared effect's variance in group g is the element of the inverse
// information, and a difference's is the two groups' sum. The statistic is
// then taken to follow a noncentral t with m - G df (m the expected
// patients with any visit, G the groups; exact with complete data for the
// MMRM, and for the slopes model at an interior fit), and the test rejects
// beyond the critical value of the df rule's df: the classical df of the
// expected lines and patients, or m - G for Satterthwaite and Kenward-Roger
// (their value with complete data). The F test of G - 1 >= 2 comparisons
// follows a noncentral F with G - 1 and m - G df and noncentrality
// d' Var(d)^-1 d, d the true differences, against the F quantile of the
// rule's df.
//
// With dropout this is the usual first guess of a trial statistician,
// not the simulation's answer: the information of the patients that stay is
// averaged (not the variability of who stays), the df are those of complete
// data at the expected patients, and the covariance is the model's.

#include <optional>
#include <span>
#include <vector>

#include "analysis/analyses.h"
#include "general_model/inputs.h"
#include "marginal_model/inputs.h"

namespace simensayo {

// What the closed form assumes, as a window says it.
inline constexpr char kClosedFormAssumptions[] =
    "Potencia analítica: la t no central con m - G grados de libertad (m pacientes esperados con alguna "
    "visita, G grupos) frente al valor crítico de los grados de libertad elegidos, y con 3 o más grupos la F no "
    "central. Supone el abandono completamente al azar (no la hay si el abandono depende del valor), la "
    "covarianza del modelo y la información esperada de los pacientes que siguen en cada visita: exacta con "
    "datos completos; con abandonos, una primera aproximación que la simulación comprueba.";

struct ClosedFormPower {
  std::vector<double> comparisons;  // of comparison g at g - 2
  // The F test of every comparison; with two groups, the comparison's.
  double global = 0;
};

// What the closed form needs of a design, whatever the group sizes: each
// group's expected information per patient and what its patients keep.
class ClosedFormDesign {
 public:
  // Nothing where the design has no closed form (see closedFormPower, but
  // for the sizes). Never throws.
  static std::optional<ClosedFormDesign> of(const GeneralModelInputs& in, int groups, AnalysisModel model);
  // The same for the trial by visits: its covariance from the typed SDs and
  // correlation, its monotone patterns from the share gone by each visit,
  // its truth from the typed means (at primaryVisit, k of txtVisita(k)).
  // With a covariance structure, only where it holds the typed covariance
  // (compound symmetry of compound-symmetric data, AR(1) of AR(1) data,
  // their heterogeneous forms whatever the SDs, Toeplitz of either or of
  // Toeplitz data; given the baseline, compound symmetry only): the fixed
  // effects then have the information of the true covariance.
  static std::optional<ClosedFormDesign> of(const MarginalInputs& in, int groups, AnalysisModel model, int primaryVisit,
                                            CovarianceStructure structure = CovarianceStructure::Unstructured);
  // At groupSizes[g - 1] patients in group g (as many groups as the
  // design's); nothing for a group of fewer than 2 or more visits than the
  // MMRM's patients can tell apart.
  std::optional<ClosedFormPower> power(std::span<const int> groupSizes, DfRule rule, double level) const;

 private:
  friend struct ClosedFormParts;
  struct Group {
    double variance, patients, lines;  // of one patient: the compared effect's, a visit's chance, the lines
  };
  AnalysisModel model_ = AnalysisModel::RandomSlopes;
  int visits_ = 0;
  std::vector<Group> groups_;
  std::vector<double> truth_;
};

// The power at groupSizes[g - 1] patients in group g, or nothing when the
// design has no closed form: a dropout that depends on the values, an
// analysis that does not see the design's effect (the slopes model under
// formula 3, a shift), information that does not tell the compared
// effects (visits whose times do not vary for the slopes model, a visit that
// no patient keeps, more visits than the patients can tell apart for the
// MMRM), fewer than 2 patients in a group, a field that cannot be read.
// Never throws.
std::optional<ClosedFormPower> closedFormPower(const GeneralModelInputs& in, std::span<const int> groupSizes,
                                               AnalysisModel model, DfRule rule, double level);

}  // namespace simensayo
