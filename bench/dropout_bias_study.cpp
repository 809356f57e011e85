// Why the dropout's mechanism matters: 2 groups x 100 patients, 6 visits
// (times 0, 1, 3, 6, 9, 12), the active group's slope 0,5 above the
// control's, monotone dropout in the active group only (10 % a visit at the
// model's mean), the control group losing nobody; R replicates (default
// 2,000) made by the general-model run itself, each analysed by the slopes
// model, the MMRM and the difference of the observed means at the last
// visit, under MCAR, MAR and MNAR (txtEfectoAbandono BETA, default 1).
//
//   simensayo_dropout_bias_study [--replicas R] [--beta BETA] [--semilla S] [--hilos T]
//
// Prints, per mechanism and analysis, the truth, the mean estimate, the
// bias, its Monte Carlo standard error and the bias in those errors, and the
// share of the active group's values missing at the last visit.

#include "support/dropout_bias_study.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using simensayo::testing::DropoutBiasDesign;
using simensayo::testing::DropoutBiasResult;
using simensayo::testing::EstimateSummary;

void printRow(const char* mechanism, const char* analysis, const EstimateSummary& s) {
  std::printf("%-6s %-30s %6ld %9.4f %9.4f %9.4f %9.4f %7.2f\n", mechanism, analysis, s.estimates, s.truth, s.mean,
              s.bias(), s.monteCarloSe(), s.biasInSe());
}

}  // namespace

int main(int argc, char** argv) {
  DropoutBiasDesign d;
  std::u16string beta = u"1";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--replicas")) d.replicates = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--beta")) beta = simensayo::fromUtf8(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--semilla")) d.seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--hilos")) d.threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else {
      std::fprintf(stderr,
                   "usage: simensayo_dropout_bias_study [--replicas R] [--beta BETA] [--semilla S] [--hilos T]\n");
      return 2;
    }
  }
  d.beta = beta.c_str();
  std::printf("%d replicates of 2 x %d patients, %d visits, seed %llu, beta %s\n", d.replicates, d.patients, d.visits,
              static_cast<unsigned long long>(d.seed), simensayo::toUtf8(beta).c_str());
  std::printf("%-6s %-30s %6s %9s %9s %9s %9s %7s\n", "", "analysis", "fits", "truth", "mean", "bias", "MC SE",
              "bias/SE");
  const struct {
    const char* name;
    int mechanism;
  } mechanisms[] = {{"MCAR", 1}, {"MAR", 2}, {"MNAR", 3}};
  for (const auto& m : mechanisms) {
    d.mechanism = m.mechanism;
    const DropoutBiasResult r = simensayo::testing::runDropoutBiasStudy(d);
    printRow(m.name, "slopes model (slope)", r.slopes);
    printRow(m.name, "MMRM (last visit)", r.mmrm);
    printRow(m.name, "observed means (last visit)", r.lastVisitMeans);
    const int last = d.visits - 1;
    std::printf(
        "%-6s active group's values missing at the last visit: %.1f %%\n", m.name,
        100.0 * static_cast<double>(r.missing.missing[1][last]) / static_cast<double>(r.missing.lines[1][last]));
  }
  return 0;
}
