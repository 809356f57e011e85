#include "analysis/mmrm_model.h"

#include <cmath>
#include <limits>
#include <string>

#include "analysis/mmrm_criterion.h"
#include "analysis/mmrm_search.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// Below this the smallest eigenvalue of the visits' correlation matrix
// counts as the edge of the positive definite matrices (the square of the
// slopes model's check, 1e-4 on its relative Cholesky factor: here
// a correlation matrix within 1e-4 of singular, where no simulated design
// of the program comes but a pair of visits that are the same measure does).
constexpr double kBoundaryTolerance = 1e-4;
// A search that stops short with the correlation matrix this close to
// singular has followed a likelihood that grows without bound.
constexpr double kUnboundedTolerance = 1e-4;

class MmrmFit final : public FinishedFit {
 public:
  // Asked for by the small-sample rules only, once each: not kept.
  CovarianceDerivatives covarianceDerivatives() const override { return criterion->covarianceDerivatives(state); }

  Eigen::MatrixXd weightedSecondDerivatives(const Eigen::MatrixXd& w) const override {
    return criterion->weightedSecondDerivatives(state, w);
  }

  // In psi itself (the covariance's elements): the Hessian of -2 log L_R.
  ObservedInformation observedInformation() const override {
    return {state.psiHessian, Eigen::MatrixXd::Identity(state.psiHessian.rows(), state.psiHessian.cols())};
  }

  MmrmFrame frame;
  std::unique_ptr<MmrmCriterion> criterion;
  MmrmCriterion::State state;
};

void fail(MmrmFit& fit, std::string reason) {
  fit.summary.status = FitStatus::NotConverged;
  fit.summary.reason = std::move(reason);
  fit.summary.logLikelihoodReml = kNaN;
  fit.beta.resize(0);
  fit.phi.resize(0, 0);
  for (VarianceParameter& v : fit.summary.variance) v.value = kNaN;
}

void nameVariance(AnalysisFit& summary, const std::vector<int>& visits) {
  for (int v : visits) summary.variance.push_back({"sd_visita" + std::to_string(v), kNaN});
  for (size_t a = 0; a < visits.size(); ++a)
    for (size_t b = a + 1; b < visits.size(); ++b)
      summary.variance.push_back(
          {"correlacion_visitas_" + std::to_string(visits[a]) + "_" + std::to_string(visits[b]), kNaN});
}

// The coefficients as rows on the cell means (beta[g V + v]), treatment
// contrasts with group 1 and the first visit as the references, in the
// order and with the names of R's model matrix for grupo * factor(visita).
void nameRows(MmrmFit& fit, const MmrmFrame& frame) {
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

std::unique_ptr<FinishedFit> fitMmrmFrame(MmrmFrame frame) {
  auto fit = std::make_unique<MmrmFit>();
  // Kenward-Roger as SAS PROC MIXED computes it for an unstructured covariance.
  fit->kenwardRogerInformation = FinishedFit::Information::Observed;
  fit->frame = std::move(frame);
  const MmrmFrame& f = fit->frame;
  AnalysisFit& summary = fit->summary;
  summary.groups = f.groups;
  summary.observations = f.observations;
  summary.patients = f.patients;
  nameVariance(summary, f.visitNumbers);
  if (!f.problem.empty()) {
    fail(*fit, f.problem);
    return fit;
  }

  fit->criterion = std::make_unique<MmrmCriterion>(f);
  const MmrmOptimum optimum = searchMmrmOptimum(*fit->criterion, f);
  summary.iterations = optimum.iterations;
  if (!optimum.found) {
    fail(*fit, optimum.smallestCorrelationEigenvalue < kUnboundedTolerance
                   ? "la verosimilitud crece sin límite hacia una covarianza de las visitas singular "
                     "(pocos pacientes para tantas visitas)"
                   : "la optimización no ha convergido");
    return fit;
  }

  const MmrmCriterion::State& s = optimum.state;
  const int V = f.visits();
  size_t k = 0;
  for (int v = 0; v < V; ++v) summary.variance[k++].value = std::sqrt(s.sigma(v, v));
  for (int a = 0; a < V; ++a)
    for (int b = a + 1; b < V; ++b)
      summary.variance[k++].value = s.sigma(a, b) / std::sqrt(s.sigma(a, a) * s.sigma(b, b));
  const double residualDf = f.residualDf();
  summary.logLikelihoodReml = -0.5 * (s.value + residualDf * std::log(2 * kPi));
  if (optimum.smallestCorrelationEigenvalue < kBoundaryTolerance) {
    summary.status = FitStatus::Boundary;
    summary.reason = "la covarianza de las visitas es casi singular";
  } else {
    summary.status = FitStatus::Converged;
  }
  fit->state = s;
  fit->beta = s.beta + f.centre * f.design.constant;
  fit->phi = s.phi;
  // Every element of the covariance is seen in some patient (the frame
  // checks that every pair of visits is observed together), so the data tell
  // them all apart: no identifiability check on the information, which a
  // covariance next to singular makes ill-conditioned without making it
  // unidentified.
  return fit;
}

std::unique_ptr<FinishedFit> fitMmrm(std::span<const PatientSeries> patients, int groups) {
  auto fit = fitMmrmFrame(mmrmFrame(patients, groups));
  MmrmFit& mmrm = static_cast<MmrmFit&>(*fit);
  nameRows(mmrm, mmrm.frame);
  return fit;
}

}  // namespace simensayo
