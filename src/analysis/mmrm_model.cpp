#include "analysis/mmrm_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "analysis/covariance_structure.h"
#include "analysis/mmrm_criterion.h"
#include "analysis/mmrm_sandwich.h"
#include "analysis/mmrm_search.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// A search that stops short with the correlation matrix this close to
// singular has followed a likelihood that grows without bound.
constexpr double kUnboundedTolerance = 1e-4;

// A flat direction of the likelihood moves l Phi l' when its derivative
// there is more than this of l Phi l' (in whitened coordinates, where the
// derivatives of Phi are of the order of Phi).
constexpr double kMovedTolerance = 1e-6;
// A whitened Hessian's eigenvalue below this of its largest is a direction
// in which the REML likelihood is flat (to rounding: where the data say
// nothing of a variance, the eigenvalue is 1e-14 of the largest or less).
constexpr double kFlatTolerance = 1e-8;

class MmrmFit final : public FinishedFit {
 public:
  // Asked for by the small-sample rules only, once each: not kept.
  CovarianceDerivatives covarianceDerivatives() const override {
    return criterion->covarianceDerivatives(state, whitened);
  }

  Eigen::MatrixXd weightedSecondDerivatives(const Eigen::MatrixXd& w) const override {
    return criterion->weightedSecondDerivatives(state, w, whitened);
  }

  // The Hessian of -2 log L_R in the fit's linear parameters of the
  // covariance: its own elements, or (where their Hessian is too badly
  // scaled to invert in double precision) the coordinates whitened by the
  // optimum, where the information is of the order of the patients.
  ObservedInformation observedInformation() const override {
    const Eigen::MatrixXd& h = whitened ? whitenedHessian : state.psiHessian;
    return {h, Eigen::MatrixXd::Identity(h.rows(), h.cols())};
  }

  bool determined(const Eigen::RowVectorXd& l) const override {
    const double v = l * phi * l.transpose();
    for (const Eigen::MatrixXd& d : flatPhiDerivatives)
      if (!(std::fabs(l * d * l.transpose()) <= kMovedTolerance * v)) return false;
    return true;
  }

  // The frame's design is in beta's coding; its values are centred, as the
  // state's beta is.
  std::vector<SandwichBlock> sandwichBlocks() const override {
    return mmrmSandwichBlocks(frame, state.sigma, state.beta);
  }

  // The difference of the groups' means at the visit (at the mean of the
  // covariates, where the design has them): their cells' rows.
  bool compareAtVisit(int visit) override {
    if (summary.status == FitStatus::NotConverged) return true;
    const std::vector<int>& numbers = frame.visitNumbers;
    const auto at = std::find(numbers.begin(), numbers.end(), visit);
    if (at == numbers.end()) return false;
    const Eigen::Index v = at - numbers.begin();
    const MmrmMeanDesign& design = frame.design;
    comparisons.clear();
    for (int g = 1; g < frame.groups; ++g)
      comparisons.push_back({"grupo" + std::to_string(g + 1) + " (visita " + std::to_string(visit) + ")",
                             design.cells[g].row(v) - design.cells[0].row(v), frame.residualDf()});
    return true;
  }

  MmrmFrame frame;
  std::unique_ptr<MmrmCriterion> criterion;
  MmrmCriterion::State state;
  bool whitened = false;
  Eigen::MatrixXd whitenedHessian;
  // d Phi along each flat direction of the likelihood (whitened).
  std::vector<Eigen::MatrixXd> flatPhiDerivatives;
};

// A fit under a structure other than the unstructured one: the rules see
// the structure's own parameters theta, the observed information the Hessian
// of -2 log L_R in them, and Kenward-Roger's second-derivative term where
// Sigma is not linear in them.
class StructuredMmrmFit final : public FinishedFit {
 public:
  CovarianceDerivatives covarianceDerivatives() const override {
    const CovarianceDerivatives psi = criterion->covarianceDerivatives(at.state);
    CovarianceDerivatives out;
    if (psi.p.empty()) return out;
    const Eigen::MatrixXd& j = at.jacobian;
    out.p.assign(static_cast<size_t>(j.cols()), Eigen::MatrixXd::Zero(phi.rows(), phi.cols()));
    for (Eigen::Index i = 0; i < j.cols(); ++i)
      for (Eigen::Index k = 0; k < j.rows(); ++k)
        if (j(k, i) != 0) out.p[static_cast<size_t>(i)] += j(k, i) * psi.p[static_cast<size_t>(k)];
    out.expectedInformation = j.transpose() * psi.expectedInformation * j;
    out.informationScale = out.expectedInformation.diagonal();
    return out;
  }

  // sum_ij w_ij (Q_ij - R_ij / 4): Q_ij = X'V^-1 V_i V^-1 V_j V^-1 X and
  // R_ij = X'V^-1 V_ij V^-1 X, V_i and V_ij V's first and second
  // derivatives in theta.
  Eigen::MatrixXd weightedSecondDerivatives(const Eigen::MatrixXd& w) const override {
    const Eigen::MatrixXd& j = at.jacobian;
    Eigen::MatrixXd out = criterion->weightedSecondDerivatives(at.state, j * w * j.transpose());
    if (!model->linear())
      out -= 0.25 * criterion->weightedFirstDerivatives(at.state, model->contractedSecondDerivatives(theta, w));
    return out;
  }

  ObservedInformation observedInformation() const override {
    return {at.hessian, Eigen::MatrixXd::Identity(at.hessian.rows(), at.hessian.cols())};
  }

  // The structure's Sigma is the sandwich's working covariance.
  std::vector<SandwichBlock> sandwichBlocks() const override {
    return mmrmSandwichBlocks(frame, at.state.sigma, at.state.beta);
  }

  MmrmFrame frame;
  std::unique_ptr<MmrmCriterion> criterion;
  std::unique_ptr<CovarianceModel> model;
  Eigen::VectorXd theta;
  StructuredPoint at;
};

std::string visitList(const MmrmFrame& frame, const std::vector<int>& visits) {
  std::string out;
  for (size_t i = 0; i < visits.size(); ++i) {
    if (i) out += i + 1 == visits.size() ? " y " : ", ";
    out += std::to_string(frame.visitNumbers[static_cast<size_t>(visits[i])]);
  }
  return out;
}

// The patients (and their groups) that have every one of the visits.
std::pair<double, int> patientsWithAll(const MmrmFrame& frame, const std::vector<int>& visits) {
  double count = 0;
  std::vector<bool> group(static_cast<size_t>(frame.groups), false);
  for (const MmrmPattern& pt : frame.patterns) {
    bool all = true;
    for (int v : visits) all = all && std::find(pt.visits.begin(), pt.visits.end(), v) != pt.visits.end();
    if (!all) continue;
    for (const MmrmPatternGroup& pg : pt.groups)
      if (pg.count > 0) {
        count += pg.count;
        group[static_cast<size_t>(pg.group)] = true;
      }
  }
  return {count, static_cast<int>(std::count(group.begin(), group.end(), true))};
}

// The flat directions of the likelihood at the optimum (eigenvectors of the
// whitened Hessian), and the visits they concern: those whose pairs carry
// at least half the largest visit's share of them.
std::vector<int> flatVisits(const Eigen::MatrixXd& directions, int visits) {
  Eigen::VectorXd weight = Eigen::VectorXd::Zero(visits);
  for (int a = 0; a < visits; ++a)
    for (int b = 0; b <= a; ++b) {
      const double w = directions.row(covarianceIndex(a, b)).squaredNorm();
      weight[a] += w;
      if (b != a) weight[b] += w;
    }
  std::vector<int> out;
  for (int a = 0; a < visits; ++a)
    if (weight[a] >= 0.5 * weight.maxCoeff()) out.push_back(a);
  return out;
}

// The visits whose values are their group's mean in every patient (to
// rounding), with the cell means as the mean design: there the residuals
// have no spread, as with every sd 0.
std::vector<int> visitsWithoutSpread(const MmrmFrame& f) {
  std::vector<int> out;
  if (!f.design.cellMeans) return out;
  const int V = f.visits(), G = f.groups;
  Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(G, V), count = Eigen::MatrixXd::Zero(G, V);
  Eigen::VectorXd squares = Eigen::VectorXd::Zero(V);
  for (const MmrmPattern& pt : f.patterns)
    for (const MmrmPatternGroup& pg : pt.groups)
      for (size_t i = 0; i < pt.visits.size(); ++i) {
        const Eigen::Index ii = static_cast<Eigen::Index>(i);
        sum(pg.group, pt.visits[i]) += pg.sumY[ii];
        count(pg.group, pt.visits[i]) += pg.count;
        squares[pt.visits[i]] += pg.sumYy(ii, ii);
      }
  for (int v = 0; v < V; ++v) {
    double residual = squares[v];
    for (int g = 0; g < G; ++g)
      if (count(g, v) > 0) residual -= sum(g, v) * sum(g, v) / count(g, v);
    if (!(residual > 1e-12 * squares[v])) out.push_back(v);
  }
  return out;
}

void fail(FinishedFit& fit, std::string reason) {
  fit.summary.status = FitStatus::NotConverged;
  fit.summary.reason = std::move(reason);
  fit.summary.logLikelihoodReml = kNaN;
  fit.beta.resize(0);
  fit.phi.resize(0, 0);
  for (VarianceParameter& v : fit.summary.variance) v.value = kNaN;
}

void nameVariance(AnalysisFit& summary, const CovarianceModel& model, const std::vector<int>& visits) {
  for (const std::string& name : model.reportNames(visits)) summary.variance.push_back({name, kNaN});
}

void reportVariance(AnalysisFit& summary, const CovarianceModel& model, const Eigen::MatrixXd& sigma) {
  const std::vector<double> values = model.report(sigma);
  for (size_t k = 0; k < values.size() && k < summary.variance.size(); ++k) summary.variance[k].value = values[k];
}

void startFit(FinishedFit& fit, const MmrmFrame& f) {
  AnalysisFit& summary = fit.summary;
  summary.groups = f.groups;
  summary.observations = f.observations;
  summary.patients = f.patients;
}

std::unique_ptr<FinishedFit> fitStructured(MmrmFrame frame, CovarianceStructure structure) {
  auto fit = std::make_unique<StructuredMmrmFit>();
  // As SAS PROC MIXED: the observed information, in the structure's own
  // parameters.
  fit->kenwardRogerInformation = FinishedFit::Information::Observed;
  fit->frame = std::move(frame);
  const MmrmFrame& f = fit->frame;
  AnalysisFit& summary = fit->summary;
  startFit(*fit, f);
  fit->model = covarianceModel(structure, f.visits());
  nameVariance(summary, *fit->model, f.visitNumbers);
  if (!f.problem.empty()) {
    fail(*fit, f.problem);
    return fit;
  }
  fit->criterion = std::make_unique<MmrmCriterion>(f);
  StructuredOptimum optimum = searchStructuredOptimum(*fit->criterion, f, *fit->model);
  summary.iterations = optimum.iterations;
  if (!optimum.found) {
    // The cause the data tell, else the one where the search stopped. A
    // visit without spread has a variance of its own to send to 0 only
    // under the heterogeneous structures.
    const bool ownVariances = structure == CovarianceStructure::HeterogeneousCompoundSymmetry ||
                              structure == CovarianceStructure::HeterogeneousAr1;
    const std::vector<int> still = ownVariances ? visitsWithoutSpread(f) : std::vector<int>{};
    if (!still.empty())
      fail(*fit, std::string(still.size() == 1 ? "en la visita " : "en las visitas ") + visitList(f, still) +
                     " cada paciente tiene la media de su grupo (sin variación, como con toda sd 0): su varianza "
                     "es 0 y la verosimilitud crece sin límite");
    else if (optimum.flat)
      fail(*fit, std::string("la verosimilitud REML no determina todos los parámetros de la ") +
                     covarianceStructure(structure).label +
                     " (alguno no la cambia: una visita con un solo paciente por grupo, por ejemplo)");
    else
      fail(*fit,
           "la optimización no ha convergido: la búsqueda se ha detenido sin un óptimo de la verosimilitud "
           "tras " +
               std::to_string(optimum.iterations) + " iteraciones");
    return fit;
  }
  fit->theta = optimum.theta;
  fit->at = std::move(optimum.at);
  const MmrmCriterion::State& s = fit->at.state;
  reportVariance(summary, *fit->model, s.sigma);
  summary.logLikelihoodReml = -0.5 * (s.value + f.residualDf() * std::log(2 * kPi));
  summary.status = FitStatus::Converged;
  fit->beta = s.beta + f.centre * f.design.constant;
  fit->phi = s.phi;
  return fit;
}

// The coefficients as rows on the cell means (beta[g V + v]), treatment
// contrasts with group 1 and the first visit as the references, in the
// order and with the names of R's model matrix for grupo * factor(visita).
void nameRows(FinishedFit& fit, const MmrmFrame& frame) {
  const int G = frame.groups, V = frame.visits();
  const double df = frame.residualDf();
  auto cell = [&](int g, int v) { return g * V + v; };
  const auto& number = frame.visitNumbers;
  auto visitName = [&](int v) { return "factor(visita)" + std::to_string(number[v]); };
  if (V > 0) {
    auto row = [&]() { return Eigen::RowVectorXd::Zero(G * V).eval(); };
    Eigen::RowVectorXd l = row();
    l[cell(0, 0)] = 1;
    fit.fixed.push_back({"(Intercept)", l, df});
    for (int g = 1; g < G; ++g) {
      l = row();
      l[cell(g, 0)] = 1;
      l[cell(0, 0)] = -1;
      fit.fixed.push_back({"grupo" + std::to_string(g + 1), l, df});
    }
    for (int v = 1; v < V; ++v) {
      l = row();
      l[cell(0, v)] = 1;
      l[cell(0, 0)] = -1;
      fit.fixed.push_back({visitName(v), l, df});
    }
    for (int v = 1; v < V; ++v)
      for (int g = 1; g < G; ++g) {
        l = row();
        l[cell(g, v)] = 1;
        l[cell(g, 0)] = -1;
        l[cell(0, v)] -= 1;
        l[cell(0, 0)] += 1;
        fit.fixed.push_back({"grupo" + std::to_string(g + 1) + ":" + visitName(v), l, df});
      }
  }
  const std::string last = V > 0 ? "visita " + std::to_string(number[V - 1]) : "última visita";
  for (int g = 1; g < G; ++g) {
    Eigen::RowVectorXd l = Eigen::RowVectorXd::Zero(G * V);
    if (V > 0) {
      l[cell(g, V - 1)] = 1;
      l[cell(0, V - 1)] = -1;
    }
    fit.comparisons.push_back({"grupo" + std::to_string(g + 1) + " (" + last + ")", l, df});
  }
  fit.globalClassicalDf = df;
}

}  // namespace

std::unique_ptr<FinishedFit> fitMmrmFrame(MmrmFrame frame, CovarianceStructure structure) {
  // With one visit every structure is one variance: the unstructured fit's.
  if (structure != CovarianceStructure::Unstructured && frame.visits() >= 2)
    return fitStructured(std::move(frame), structure);
  auto fit = std::make_unique<MmrmFit>();
  // Kenward-Roger as SAS PROC MIXED computes it for an unstructured covariance.
  fit->kenwardRogerInformation = FinishedFit::Information::Observed;
  fit->frame = std::move(frame);
  const MmrmFrame& f = fit->frame;
  AnalysisFit& summary = fit->summary;
  startFit(*fit, f);
  const auto unstructured = covarianceModel(CovarianceStructure::Unstructured, f.visits());
  nameVariance(summary, *unstructured, f.visitNumbers);
  if (!f.problem.empty()) {
    fail(*fit, f.problem);
    return fit;
  }

  // A likelihood that grows without bound, seen in the frame's counts
  // before any search (a search may stop at a local maximum of it).
  const std::string unbounded = mmrmUnboundedCause(f);
  if (!unbounded.empty()) {
    fail(*fit, "la verosimilitud crece sin límite hacia una covarianza de las visitas singular: " + unbounded);
    return fit;
  }

  fit->criterion = std::make_unique<MmrmCriterion>(f);
  const MmrmOptimum optimum = searchMmrmOptimum(*fit->criterion, f);
  summary.iterations = optimum.iterations;
  if (!optimum.found) {
    // The cause the data tell, else the one where the search stopped.
    const std::vector<int> still = visitsWithoutSpread(f);
    if (!still.empty())
      fail(*fit, std::string(still.size() == 1 ? "en la visita " : "en las visitas ") + visitList(f, still) +
                     " cada paciente tiene la media de su grupo (sin variación, como con toda sd 0): su varianza "
                     "es 0 y la verosimilitud crece sin límite");
    else if (optimum.smallestCorrelationEigenvalue < kUnboundedTolerance)
      fail(*fit, "la verosimilitud crece sin límite hacia una covarianza de las visitas singular");
    else
      fail(*fit,
           "la optimización no ha convergido: la búsqueda se ha detenido sin un óptimo de la verosimilitud "
           "tras " +
               std::to_string(optimum.iterations) + " iteraciones");
    return fit;
  }

  const MmrmCriterion::State& s = optimum.state;
  const int V = f.visits();
  reportVariance(summary, *unstructured, s.sigma);
  const double residualDf = f.residualDf();
  summary.logLikelihoodReml = -0.5 * (s.value + residualDf * std::log(2 * kPi));
  summary.status = FitStatus::Converged;
  fit->state = s;
  fit->beta = s.beta + f.centre * f.design.constant;
  fit->phi = s.phi;
  fit->whitenedHessian = optimum.whitened.hessian;
  if (optimum.wellConditioned) return fit;

  // The small-sample rules invert the information: in the covariance's own
  // elements where that is well conditioned (as before), else in the
  // whitened coordinates.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> own(s.psiHessian, Eigen::EigenvaluesOnly);
  const Eigen::VectorXd ownAbs = own.eigenvalues().cwiseAbs();
  fit->whitened = optimum.polished || !(ownAbs.minCoeff() > 1e-10 * ownAbs.maxCoeff());

  // Every element of the covariance is seen in some patient (the frame
  // checks that every pair of visits is observed together), but the data may
  // still say nothing of some of them: a visit with one patient per group,
  // whose value its group's mean takes whole. The REML likelihood is then
  // flat along them (an eigenvalue of the whitened Hessian of 0 to rounding)
  // and what depends on them is wherever the search started.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(fit->whitenedHessian);
  const Eigen::VectorXd lambda = eigen.eigenvalues();
  const double top = lambda.cwiseAbs().maxCoeff();
  std::vector<int> flat;
  for (Eigen::Index i = 0; i < lambda.size(); ++i)
    if (lambda[i] < kFlatTolerance * top) flat.push_back(static_cast<int>(i));
  if (!flat.empty()) {
    fit->whitened = true;
    Eigen::MatrixXd directions(lambda.size(), static_cast<Eigen::Index>(flat.size()));
    for (size_t j = 0; j < flat.size(); ++j)
      directions.col(static_cast<Eigen::Index>(j)) = eigen.eigenvectors().col(flat[j]);
    const CovarianceDerivatives d = fit->criterion->covarianceDerivatives(s, true);
    for (Eigen::Index j = 0; j < directions.cols(); ++j) {
      Eigen::MatrixXd dp = Eigen::MatrixXd::Zero(s.phi.rows(), s.phi.cols());
      for (size_t i = 0; i < d.p.size(); ++i) dp += directions(static_cast<Eigen::Index>(i), j) * d.p[i];
      fit->flatPhiDerivatives.push_back(s.phi * dp * s.phi);
    }
    const std::vector<int> visits = flatVisits(directions, V);
    const auto [patients, groups] = patientsWithAll(f, visits);
    summary.status = FitStatus::NotIdentifiable;
    summary.reason = "la verosimilitud REML no depende de la covarianza de " +
                     std::string(visits.size() == 1 ? "la visita " : "las visitas ") + visitList(f, visits) +
                     " (solo " + std::to_string(static_cast<long>(patients)) + " pacientes, de " +
                     std::to_string(groups) + (groups == 1 ? " grupo, tienen " : " grupos, tienen ") +
                     (visits.size() == 1 ? "datos en ella" : "datos en todas ellas") +
                     "): lo que depende de ella no está determinado";
  }
  return fit;
}

std::unique_ptr<FinishedFit> fitMmrm(std::span<const PatientSeries> patients, int groups,
                                     CovarianceStructure structure) {
  MmrmFrame frame = mmrmFrame(patients, groups);
  // What the rows' names and df need of the frame, which the fit takes.
  MmrmFrame shape;
  shape.groups = frame.groups;
  shape.observations = frame.observations;
  shape.visitNumbers = frame.visitNumbers;
  shape.design.constant = frame.design.constant;
  auto fit = fitMmrmFrame(std::move(frame), structure);
  nameRows(*fit, shape);
  return fit;
}

}  // namespace simensayo
