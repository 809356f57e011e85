// The MMRM's fit of every replicate of a general-model data file, one CSV
// line per replicate, to set beside a reference (bench/mmrm_kr_check):
//
//   simensayo_mmrm_check FILE VISITS [GROUPS]
//
// replica, status, the first comparison's estimate and standard error, its
// Satterthwaite df, Kenward-Roger's standard error and df, the REML
// log-likelihood, the iterations and the reason.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"

int main(int argc, char** argv) {
  using namespace simensayo;
  if (argc < 3) {
    std::fprintf(stderr, "uso: simensayo_mmrm_check FICHERO VISITAS [GRUPOS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "simensayo_mmrm_check: no se puede abrir %s\n", argv[1]);
    return 1;
  }
  const int visits = std::atoi(argv[2]);
  int groups = argc > 3 ? std::atoi(argv[3]) : 0;
  std::vector<double> times(static_cast<size_t>(visits));
  for (int v = 0; v < visits; ++v) times[static_cast<size_t>(v)] = v;
  std::printf("replica,convergencia,estimacion,ee,gl_satterthwaite,ee_kr,gl_kr,logverosimilitud,iteraciones,motivo\n");
  readGeneralModelData(in, times, [&](int replicate, ReplicateData&& d) {
    int g = groups;
    if (g == 0)
      for (const PatientSeries& p : d) g = std::max(g, p.group);
    const AnalysisFit s = analyseReplicate(d, g, AnalysisModel::Mmrm, DfRule::Satterthwaite);
    const AnalysisFit k = analyseReplicate(d, g, AnalysisModel::Mmrm, DfRule::KenwardRoger);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto first = [&](const AnalysisFit& f) {
      return f.comparisons.empty() ? Coefficient{"", nan, nan, nan, nan, nan} : f.comparisons[0];
    };
    const Coefficient cs = first(s), ck = first(k);
    std::printf("%d,%s,%.10g,%.10g,%.10g,%.10g,%.10g,%.12g,%d,\"%s\"\n", replicate, statusWord(s.status), cs.estimate,
                cs.standardError, cs.df, ck.standardError, ck.df, s.logLikelihoodReml, s.iterations, s.reason.c_str());
  });
  return 0;
}
