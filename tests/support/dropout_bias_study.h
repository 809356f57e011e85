#pragma once
// Why the dropout's mechanism matters: a two-group trial simulated by the
// general-model run itself (its lines watched, no file), each replicate
// analysed three ways, the estimates set against the design's truth. The
// slopes model and the MMRM estimate the difference of the groups from every
// observed value; the difference of the observed means at the last visit
// takes only the patients still in. bench/dropout_bias_study.cpp runs the
// large study; tests/power/dropout_bias_test.cpp a light one.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/replicate_collector.h"
#include "common/output_fields.h"
#include "common/output_file.h"
#include "common/screen.h"
#include "common/window_state.h"
#include "effects/correlated_normals.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "numerics/random_source.h"
#include "stream/missing_values.h"

namespace simensayo::testing {

struct DropoutBiasDesign {
  int replicates = 2000;
  int patients = 100;              // per group
  int visits = 6;                  // times 0, 1, 3, 6, 9, 12
  const char16_t* slope = u"0,5";  // txtEffectSize(1): the active group's slope over the control's
  const char16_t* hazard = u"10";  // the active group's; the control group loses nobody
  int mechanism = 2;               // optMecanismo: 1 MCAR, 2 MAR, 3 MNAR
  const char16_t* beta = u"1";     // txtEfectoAbandono
  uint64_t seed = 2026;
  unsigned threads = 0;  // 0: the cores the process may use
};

// One analysis over the replicates: its estimates of group 2 minus group 1.
struct EstimateSummary {
  long estimates = 0;  // replicates with an estimate
  double truth = 0;
  double mean = 0, sd = 0;
  double bias() const { return mean - truth; }
  double monteCarloSe() const { return sd / std::sqrt(static_cast<double>(estimates)); }
  // The bias in Monte Carlo standard errors.
  double biasInSe() const { return bias() / monteCarloSe(); }
};

struct DropoutBiasResult {
  EstimateSummary slopes;          // the slope difference, random-slopes model
  EstimateSummary mmrm;            // the last visit's mean difference, MMRM
  EstimateSummary lastVisitMeans;  // the difference of the observed means at the last visit
  MissingValueCounts missing;      // what the run left out
};

inline WindowState dropoutBiasWindow(const DropoutBiasDesign& d) {
  WindowState w(form2Table());
  auto count = [](int n) { return fromUtf8(std::to_string(n)); };
  w.setText(u"txtNumReplicas", count(d.replicates));
  w.setText(u"txtNumGrupos", u"2");
  w.setText(u"txtNumCasos", count(d.patients));
  w.setText(u"txtNumVisitas", count(d.visits));
  w.setText(u"txtEffectSize(1)", d.slope);
  w.setText(u"txtAbanonosGenerales", d.hazard);
  w.setText(u"txtAbandonoGrupo(1)", u"0");
  w.setState(u"chkEfectosIndependientes", 1);
  w.setState(u"chkAbandonoDefinitivo", 1);
  w.setState(u"optMecanismo(1)", d.mechanism == 1 ? 1 : 0);
  w.setState(u"optMecanismo(2)", d.mechanism == 2 ? 1 : 0);
  w.setState(u"optMecanismo(3)", d.mechanism == 3 ? 1 : 0);
  w.setText(u"txtEfectoAbandono", d.beta);
  return w;
}

// What the run shows, kept: its failure, if any.
class KeptMessages final : public Screen {
 public:
  int mousePointer() const override { return 0; }
  void setMousePointer(int) override {}
  void showMessage(TextView text) override { messages.emplace_back(text); }
  std::vector<Text> messages;
};

class NoOutputFields final : public OutputFields {
 public:
  void setText(TextView, TextView) override {}
};

inline EstimateSummary summarize(const std::vector<double>& estimates, double truth) {
  EstimateSummary s;
  s.truth = truth;
  double sum = 0;
  for (double e : estimates)
    if (std::isfinite(e)) sum += e, ++s.estimates;
  if (s.estimates == 0) return s;
  s.mean = sum / s.estimates;
  double squares = 0;
  for (double e : estimates)
    if (std::isfinite(e)) squares += (e - s.mean) * (e - s.mean);
  s.sd = s.estimates > 1 ? std::sqrt(squares / (s.estimates - 1)) : 0;
  return s;
}

inline DropoutBiasResult runDropoutBiasStudy(const DropoutBiasDesign& d) {
  const RegionalSettings regional = RegionalSettings::withDecimal(u',');
  const GeneralModelInputs in = readGeneralModelInputs(bindGeneralModel(dropoutBiasWindow(d)), regional);
  std::vector<double> times;
  for (int v = 1; v <= kVisitRows; ++v) times.push_back(in.timeOrNaN(v));

  // The run, as modelo-general makes its lines from a seed.
  std::vector<ReplicateData> replicates;
  ReplicateCollector collector(times, [&](int, ReplicateData&& r) { replicates.push_back(std::move(r)); });
  MissingValueCounter missing;
  SequenceClock clock(d.seed * 0x9E3779B97F4A7C15ULL);
  UniformSource uniform(clock, UniformSource::mix(d.seed));
  JacobiGeneratorFactory generators(UniformSource::mix(d.seed ^ 0xC0FFEE));
  KeptMessages screen;
  NoOutputFields outputs;
  RunEnvironment env{screen, outputs, uniform, generators, localFileSystem(), regional};
  RunOutputs out;
  out.dataFile = false;
  out.observers = {&collector, &missing};
  if (!simulateGeneralModel(in, env, out))
    throw std::runtime_error(screen.messages.empty() ? "the run failed" : toUtf8(screen.messages.front()));

  // Each replicate analysed on whichever thread takes it.
  const size_t n = replicates.size();
  const int last = d.visits;
  std::vector<double> slopes(n), mmrm(n), means(n);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t r = next++; r < n; r = next++) {
      const ReplicateData& data = replicates[r];
      auto estimate = [&](AnalysisModel model) {
        const AnalysisFit fit = analyseReplicate(data, 2, model);
        return hasEstimates(fit.status) && !fit.comparisons.empty() ? fit.comparisons[0].estimate : NAN;
      };
      slopes[r] = estimate(AnalysisModel::RandomSlopes);
      mmrm[r] = estimate(AnalysisModel::Mmrm);
      double sum[2] = {0, 0};
      int count[2] = {0, 0};
      for (const PatientSeries& p : data)
        for (const Observation& o : p.visits)
          if (o.visit == last) sum[p.group - 1] += o.value, ++count[p.group - 1];
      means[r] = count[0] && count[1] ? sum[1] / count[1] - sum[0] / count[0] : NAN;
    }
  };
  const unsigned threads = d.threads ? d.threads : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  DropoutBiasResult result;
  result.slopes = summarize(slopes, in.trueSlopeDifference(2));
  result.mmrm = summarize(mmrm, in.trueMeanDifference(2, last));
  result.lastVisitMeans = summarize(means, in.trueMeanDifference(2, last));
  result.missing = missing.counts();
  return result;
}

}  // namespace simensayo::testing
