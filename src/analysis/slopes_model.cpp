#include "analysis/slopes_model.h"

#include <cmath>
#include <limits>
#include <string>

#include "analysis/slopes_classical_df.h"
#include "analysis/slopes_criterion.h"
#include "analysis/slopes_frame.h"
#include "analysis/slopes_search.h"

namespace simensayo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// Below this relative factor on its diagonal the random effects' covariance
// counts as singular (as lme4's default check).
constexpr double kBoundaryTolerance = 1e-4;

class SlopesFit final : public FinishedFit {
 public:
  CovarianceDerivatives covarianceDerivatives() const override { return derivatives; }

  Eigen::MatrixXd weightedSecondDerivatives(const Eigen::MatrixXd& w) const override {
    return criterion->weightedSecondDerivatives(theta, sigma2, w);
  }

  // In phi = (the free ones of a, b, c; sigma^2), the deviance
  // d = log|V| + log|X'V^-1 X| + (N - p) log s + r^2 / s at its optimum
  // s = r^2 / (N - p) has Hessian [H_f + (N - p) g g' / r^4, -g / s^2;
  // -g' / s^2, (N - p) / s^2], H_f and g the profiled criterion's Hessian
  // and the gradient of r^2 in theta.
  ObservedInformation observedInformation() const override {
    std::vector<int> free;
    // a and c are held where the fit ended on a face (at 0); b never is.
    for (int i = 0; i < 3; ++i)
      if (i == 1 || theta[i] != 0.0) free.push_back(i);
    const int n = static_cast<int>(free.size());
    const double df = frame.residualDf(), r2 = state.r2, s = sigma2;
    ObservedInformation o;
    o.hessian = Eigen::MatrixXd::Zero(n + 1, n + 1);
    o.jacobian = Eigen::MatrixXd::Zero(4, n + 1);
    Eigen::Matrix3d j;
    j << 2 * theta[0], 0, 0, theta[1], theta[0], 0, 0, 2 * theta[1], 2 * theta[2];
    const Eigen::Vector3d rel = relativeCovariance(theta);
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b)
        o.hessian(a, b) =
            state.hessian(free[a], free[b]) + df * state.r2Gradient[free[a]] * state.r2Gradient[free[b]] / (r2 * r2);
      o.hessian(a, n) = o.hessian(n, a) = -state.r2Gradient[free[a]] / (s * s);
      o.jacobian.block<3, 1>(0, a) = s * j.col(free[a]);
    }
    o.hessian(n, n) = df / (s * s);
    o.jacobian.block<3, 1>(0, n) = rel;
    o.jacobian(3, n) = 1.0;
    return o;
  }

  CovarianceDerivatives derivatives;
  // What the small-sample rules ask of the fit, kept from fitting.
  SlopesFrame frame;
  std::unique_ptr<SlopesCriterion> criterion;
  Eigen::Vector3d theta = Eigen::Vector3d::Zero();
  SlopesCriterion::State state;
  double sigma2 = 0;
};

// The coefficients as rows on beta in the cell-means order (mean 1, slope 1,
// mean 2, slope 2, ...), treatment contrasts with group 1 as the reference.
void nameRows(SlopesFit& fit, const SlopesFrame& frame) {
  const int G = frame.groups;
  const SlopesClassicalDf df = slopesClassicalDf(frame);
  auto row = [&](int mean1, int meanG, int slope1, int slopeG) {
    Eigen::RowVectorXd l = Eigen::RowVectorXd::Zero(2 * G);
    if (mean1) l[0] = mean1;
    if (meanG) l[2 * (meanG - 1)] += 1;
    if (slope1) l[1] = slope1;
    if (slopeG) l[2 * (slopeG - 1) + 1] += 1;
    return l;
  };
  fit.fixed.push_back({"(Intercept)", row(1, 0, 0, 0), df.coefficients[0]});
  for (int g = 2; g <= G; ++g)
    fit.fixed.push_back({"grupo" + std::to_string(g), row(-1, g, 0, 0), df.coefficients[g - 1]});
  fit.fixed.push_back({"tiempo", row(0, 0, 1, 0), df.coefficients[G]});
  for (int g = 2; g <= G; ++g)
    fit.fixed.push_back({"grupo" + std::to_string(g) + ":tiempo", row(0, 0, -1, g), df.coefficients[G + g - 1]});
  for (int g = 2; g <= G; ++g) fit.comparisons.push_back(fit.fixed[G + g - 1]);
  fit.globalClassicalDf = df.slopesTerm;
}

void fail(SlopesFit& fit, std::string reason) {
  fit.summary.status = FitStatus::NotConverged;
  fit.summary.reason = std::move(reason);
  fit.summary.logLikelihoodReml = kNaN;
  fit.beta.resize(0);
  fit.phi.resize(0, 0);
  for (VarianceParameter& v : fit.summary.variance) v.value = kNaN;
}

// Whether every patient's values lie on a line of their own, to the
// rounding of the values: an error of sd 0, whose variance the REML
// likelihood drives to 0 without bound.
bool valuesOnTheirPatientsLines(const SlopesFrame& frame) {
  double rss = 0, total = 0, df = 0;
  for (const SlopesPattern& pt : frame.patterns) {
    total += pt.sumYy;
    Eigen::Matrix2d m;
    m << pt.n, pt.st, pt.st, pt.stt;
    if (pt.n < 3 || !(m.determinant() > 1e-9 * pt.n * pt.stt)) continue;
    rss += pt.sumYy - m.inverse().cwiseProduct(pt.sumZyZy).sum();
    df += pt.count * (pt.n - 2);
  }
  return df > 0 && total > 0 && rss <= 1e-12 * total;
}

}  // namespace

std::unique_ptr<FinishedFit> fitSlopes(std::span<const PatientSeries> patients, int groups) {
  auto fit = std::make_unique<SlopesFit>();
  AnalysisFit& summary = fit->summary;
  summary.groups = groups;
  summary.variance = {{"sd_intercepto", kNaN}, {"sd_pendiente", kNaN}, {"correlacion", kNaN}, {"sd_residual", kNaN}};
  fit->frame = slopesFrame(patients, groups);
  const SlopesFrame& frame = fit->frame;
  summary.observations = frame.observations;
  summary.patients = frame.patients;
  nameRows(*fit, frame);
  if (!frame.problem.empty()) {
    fail(*fit, frame.problem);
    return fit;
  }

  fit->criterion = std::make_unique<SlopesCriterion>(frame);
  SlopesCriterion& criterion = *fit->criterion;
  const SlopesOptimum optimum = searchSlopesOptimum(criterion, frame);
  summary.iterations = optimum.iterations;
  if (!optimum.found) {
    fail(*fit, valuesOnTheirPatientsLines(frame)
                   ? "los valores de cada paciente están sobre una recta exacta (un error de sd 0): la varianza "
                     "residual es 0 y la verosimilitud crece sin límite"
                   : "la optimización no ha convergido");
    return fit;
  }

  const Eigen::Vector3d& th = optimum.theta;
  const SlopesCriterion::State& s = optimum.state;
  const double residualDf = frame.residualDf();
  const double sigma2 = s.r2 / residualDf;
  const double sigma = std::sqrt(sigma2);
  const double slopeRel = std::hypot(th[1], th[2]);
  summary.variance[0].value = th[0] * sigma;
  summary.variance[1].value = slopeRel * sigma;
  summary.variance[2].value = th[0] > 0 && slopeRel > 0 ? th[1] / slopeRel : 0.0;
  summary.variance[3].value = sigma;
  summary.logLikelihoodReml = -0.5 * (s.value + residualDf * (1.0 + std::log(2.0 * kPi / residualDf)));
  if (th[0] < kBoundaryTolerance || th[2] < kBoundaryTolerance) {
    summary.status = FitStatus::Boundary;
    summary.reason = "la covarianza de los efectos aleatorios es singular";
  } else {
    summary.status = FitStatus::Converged;
  }

  const int G = groups;
  fit->beta.resize(2 * G);
  fit->phi = Eigen::MatrixXd::Zero(2 * G, 2 * G);
  for (int g = 0; g < G; ++g) {
    fit->beta.segment<2>(2 * g) = s.beta[g];
    fit->beta[2 * g] += frame.centre;
    fit->phi.block<2, 2>(2 * g, 2 * g) = sigma2 * s.hInverse[g];
  }

  fit->theta = th;
  fit->state = s;
  fit->sigma2 = sigma2;
  fit->derivatives = criterion.covarianceDerivatives(th, s, sigma2);
  switch (identification(fit->derivatives)) {
    case Identification::Identified:
      break;
    case Identification::VarianceSplitUnidentified:
      summary.status = FitStatus::NotIdentifiable;
      summary.reason =
          "con estas visitas el intercepto y la pendiente aleatorios no se distinguen del error "
          "(por ejemplo, 2 visitas por paciente): las varianzas no son estimables, los efectos "
          "fijos sí";
      for (VarianceParameter& v : summary.variance) v.value = kNaN;
      break;
    case Identification::FixedEffectsCovarianceUnidentified:
      fail(*fit,
           "la verosimilitud no depende de la covarianza de los efectos aleatorios (por ejemplo, "
           "un paciente por grupo): los errores estándar no están determinados");
      break;
  }
  return fit;
}

}  // namespace simensayo
