#include "analysis/adjusted_mmrm.h"

#include <string>
#include <utility>
#include <vector>

#include "analysis/mmrm_frame.h"
#include "analysis/mmrm_model.h"

namespace simensayo {
namespace {

// The rows of R's coefficients for cambio ~ basal * factor(visita) + grupo *
// factor(visita) on the frame's coding: alpha[g V + v], the mean change of
// group g at later visit v at the mean baseline b0, and gamma[G V + v], the
// baseline's slope there. With b the uncentred baseline the mean change is
// alpha_gv + gamma_v (b - b0).
void nameRows(FinishedFit& fit, int groups, const std::vector<int>& visitNumbers, double baselineMean, double df) {
  const int G = groups, V = static_cast<int>(visitNumbers.size()), p = G * V + V;
  auto alpha = [&](int g, int v) { return g * V + v; };
  auto gamma = [&](int v) { return G * V + v; };
  auto row = [&]() { return Eigen::RowVectorXd::Zero(p).eval(); };
  auto visitName = [&](int v) { return "factor(visita)" + std::to_string(visitNumbers[static_cast<size_t>(v)]); };
  auto groupName = [](int g) { return "grupo" + std::to_string(g + 1); };
  if (V > 0) {
    // The change at baseline 0 of group 1 at visit v.
    auto intercept = [&](int v) {
      Eigen::RowVectorXd l = row();
      l[alpha(0, v)] = 1;
      l[gamma(v)] = -baselineMean;
      return l;
    };
    fit.fixed.push_back({"(Intercept)", intercept(0), df});
    Eigen::RowVectorXd l = row();
    l[gamma(0)] = 1;
    fit.fixed.push_back({"basal", l, df});
    for (int v = 1; v < V; ++v) fit.fixed.push_back({visitName(v), intercept(v) - intercept(0), df});
    for (int g = 1; g < G; ++g) {
      l = row();
      l[alpha(g, 0)] = 1;
      l[alpha(0, 0)] = -1;
      fit.fixed.push_back({groupName(g), l, df});
    }
    for (int v = 1; v < V; ++v) {
      l = row();
      l[gamma(v)] = 1;
      l[gamma(0)] = -1;
      fit.fixed.push_back({"basal:" + visitName(v), l, df});
    }
    for (int g = 1; g < G; ++g)
      for (int v = 1; v < V; ++v) {
        l = row();
        l[alpha(g, v)] = 1;
        l[alpha(g, 0)] = -1;
        l[alpha(0, v)] -= 1;
        l[alpha(0, 0)] += 1;
        fit.fixed.push_back({visitName(v) + ":" + groupName(g), l, df});
      }
  }
  const std::string last =
      V > 0 ? "visita " + std::to_string(visitNumbers[static_cast<size_t>(V - 1)]) : "última visita";
  for (int g = 1; g < G; ++g) {
    Eigen::RowVectorXd l = row();
    if (V > 0) {
      l[alpha(g, V - 1)] = 1;
      l[alpha(0, V - 1)] = -1;
    }
    fit.comparisons.push_back({groupName(g) + " (" + last + ")", l, df});
  }
  fit.globalClassicalDf = df;
}

}  // namespace

std::unique_ptr<FinishedFit> fitAdjustedMmrm(std::span<const PatientSeries> patients, int groups,
                                             CovarianceStructure structure) {
  MmrmFrame frame = mmrmChangeFrame(patients, groups);
  const std::vector<int> visits = frame.visitNumbers;
  const double baselineMean = frame.covariateCentres.empty() ? 0.0 : frame.covariateCentres[0];
  const double df = frame.residualDf();
  auto fit = fitMmrmFrame(std::move(frame), structure);
  nameRows(*fit, groups, visits, baselineMean, df);
  return fit;
}

}  // namespace simensayo
