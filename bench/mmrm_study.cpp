// The MMRM and the small-sample rules over simulated replicates, made here by
// a simple seeded generator (not the program's runs):
//
//   simensayo_mmrm_study --tiempos [--replicas R] [--pacientes N] [--visitas V] [--abandonos P]
//                        [--datos FILE]
//   simensayo_mmrm_study --ajustar FILE --visitas V [--repeticiones K]
//   simensayo_mmrm_study --nulo [--replicas R] [--por-grupo n] [--hilos T]
//   simensayo_mmrm_study --potencia [--replicas R] [--por-grupo n] [--efecto D] [--hilos T]
//
// --tiempos: the time per MMRM fit on one core with the classical rule and
// with Kenward-Roger (default 200 replicates of 200 patients in 2 groups, 6
// visits, P = 10 % of the patients leaving, each after a visit drawn from 1
// to V - 1: monotone dropout); --datos also writes the first 20 replicates as
// a general-model data file for bench/mmrm_vs_r. --ajustar times the fits of
// such a file's replicates, the figure to set beside R's.
//
// --nulo: 2 groups of n patients (default 8), times 0 to 4, a random
// intercept (sd 1) and slope (sd 0.4, independent), error sd 1, no effect;
// the rejection rate at 5 % of both models under each df rule, and of the
// MMRM on its robust standard errors (default 10,000 replicates), with its
// Monte Carlo standard error. --tiempos times the robust fit too.
// --potencia: the same design, complete, group 2 shifted by D (default 2) at
// every visit; the MMRM's rejection rate against the
// closed form: the t test of the two last-visit means, df 2n - 2 and
// noncentrality D / sqrt(2 Sigma_VV / n).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/distributions.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"
#include "support/seeded_normals.h"

namespace {

using simensayo::AnalysisFit;
using simensayo::AnalysisModel;
using simensayo::DfRule;
using simensayo::FitStatus;
using simensayo::PatientSeries;
using simensayo::ReplicateData;
using Clock = std::chrono::steady_clock;
using Normals = simensayo::testing::SeededNormals;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double uniform(Normals& normal) { return 0.5 * std::erfc(-normal.next() / std::numbers::sqrt2); }

struct Design {
  int perGroup = 100, visits = 6, dropoutPercent = 10;
  double interceptSd = 1, slopeSd = 0.4, errorSd = 1, effect = 0;
  bool effectOnSlope = true;  // else a shift at every visit
};

// Times 0, 1, ..., V - 1; patients of group 2 get the effect.
ReplicateData replicate(const Design& d, uint64_t r) {
  Normals normal(0x4D4D524DULL + r * 0x100000001B3ULL);
  ReplicateData data;
  for (int g = 1; g <= 2; ++g)
    for (int i = 0; i < d.perGroup; ++i) {
      const double a = d.interceptSd * normal.next(), b = d.slopeSd * normal.next();
      int last = d.visits;
      if (d.dropoutPercent > 0 && uniform(normal) * 100 < d.dropoutPercent)
        last = 1 + std::min(d.visits - 2, static_cast<int>(uniform(normal) * (d.visits - 1)));
      PatientSeries p{g, {}};
      for (int v = 0; v < d.visits; ++v) {
        const double t = v;
        double y = 10 + a + (0.5 + b) * t + d.errorSd * normal.next();
        if (g == 2) y += d.effectOnSlope ? d.effect * t : d.effect;
        if (v < last) p.visits.push_back({t, y, v + 1});
      }
      data.push_back(std::move(p));
    }
  return data;
}

void writeData(const std::string& name, const Design& d, int replicates) {
  std::ofstream out(name, std::ios::binary);
  out << "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: " << d.dropoutPercent
      << "\r\nREPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE \r\n";
  char value[32];
  for (int r = 1; r <= replicates; ++r) {
    const ReplicateData data = replicate(d, r);
    for (size_t i = 0; i < data.size(); ++i) {
      const PatientSeries& p = data[i];
      const int individual = static_cast<int>(i % d.perGroup) + 1;
      for (int v = 1; v <= d.visits; ++v) {
        if (static_cast<size_t>(v) <= p.visits.size())
          std::snprintf(value, sizeof value, "%.7g", p.visits[v - 1].value);
        else std::snprintf(value, sizeof value, ".");
        out << r << ' ' << individual << ' ' << p.group << ' ' << v << ' ' << value << "\r\n";
      }
    }
  }
  if (!out.flush()) {
    std::fprintf(stderr, "simensayo_mmrm_study: no se ha podido escribir %s\n", name.c_str());
    std::exit(1);
  }
}

// Milliseconds per analysis of each replicate under the rule (on the robust
// standard errors with `robust`), repeated.
double timeFits(const std::vector<ReplicateData>& replicates, DfRule rule, int repetitions, bool robust = false) {
  double total = 0;
  for (int k = 0; k < repetitions; ++k)
    for (const ReplicateData& d : replicates) {
      const auto t0 = Clock::now();
      const AnalysisFit fit =
          simensayo::analyseReplicate(d, 2, simensayo::AnalysisChoice{AnalysisModel::Mmrm, rule, robust});
      total += seconds(Clock::now() - t0);
      if (fit.status == FitStatus::NotConverged) std::printf("sin ajuste: %s\n", fit.reason.c_str());
    }
  return 1e3 * total / (static_cast<double>(replicates.size()) * repetitions);
}

void printTimes(const std::vector<ReplicateData>& replicates, int repetitions) {
  timeFits(replicates, DfRule::Classical, 1);  // warm the caches
  const double classical = timeFits(replicates, DfRule::Classical, repetitions);
  const double kr = timeFits(replicates, DfRule::KenwardRoger, repetitions);
  const double sat = timeFits(replicates, DfRule::Satterthwaite, repetitions);
  std::printf("MMRM, clásicos:      %.4f ms por ajuste\n", classical);
  std::printf("MMRM, Satterthwaite: %.4f ms por ajuste (%.2f veces)\n", sat, sat / classical);
  std::printf("MMRM, Kenward-Roger: %.4f ms por ajuste (%.2f veces)\n", kr, kr / classical);
  const double robust = timeFits(replicates, DfRule::Satterthwaite, repetitions, true);
  std::printf("MMRM, robustos con Satterthwaite: %.4f ms por ajuste (%.2f veces)\n", robust, robust / classical);
}

int fitFile(const std::string& name, int visits, int repetitions) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "simensayo_mmrm_study: no se puede abrir %s\n", name.c_str());
    return 1;
  }
  std::vector<double> times;
  for (int v = 0; v < visits; ++v) times.push_back(v);
  std::vector<ReplicateData> replicates;
  simensayo::readGeneralModelData(in, times, [&](int, ReplicateData&& d) { replicates.push_back(std::move(d)); });
  for (size_t i = 0; i < std::min<size_t>(3, replicates.size()); ++i) {
    const AnalysisFit fit = simensayo::analyseReplicate(replicates[i], 2, AnalysisModel::Mmrm);
    std::printf("replica_fichero %zu p %.6g logLik %.10g %s\n", i + 1, fit.comparisons[0].p, fit.logLikelihoodReml,
                simensayo::statusWord(fit.status));
  }
  printTimes(replicates, repetitions);
  return 0;
}

struct Tally {
  std::atomic<long> fitted{0}, rejected{0}, notFitted{0};
  void add(const AnalysisFit& fit) {
    if (!simensayo::hasEstimates(fit.status)) {
      ++notFitted;
      return;
    }
    ++fitted;
    if (fit.comparisons[0].p < 0.05) ++rejected;
  }
  void print(const char* what) const {
    const double n = static_cast<double>(fitted.load());
    const double rate = rejected.load() / n;
    std::printf("%-38s %.4f (MC SE %.4f; %ld ajustes, %ld sin ajuste)\n", what, rate, std::sqrt(rate * (1 - rate) / n),
                fitted.load(), notFitted.load());
  }
};

struct Analysis {
  const char* name;
  AnalysisModel model;
  DfRule rule;
  bool robust = false;
};

void runStudy(const Design& d, int replicates, int threads, std::vector<Analysis> analyses,
              std::vector<Tally>& tallies) {
  std::atomic<int> next{1};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int r; (r = next.fetch_add(1)) <= replicates;) {
        const ReplicateData data = replicate(d, static_cast<uint64_t>(r));
        for (size_t a = 0; a < analyses.size(); ++a)
          tallies[a].add(simensayo::analyseReplicate(
              data, 2, simensayo::AnalysisChoice{analyses[a].model, analyses[a].rule, analyses[a].robust}));
      }
    });
  for (auto& th : pool) th.join();
}

// P(T <= t) for a noncentral t (df nu, noncentrality delta): the mean over
// the chi-square of Phi(t sqrt(w / nu) - delta), by Simpson's rule.
double noncentralTCdf(double t, double nu, double delta) {
  const double top = nu + 40 * std::sqrt(2 * nu) + 40;
  const int steps = 20000;
  const double h = top / steps;
  const double logNorm = -0.5 * nu * std::log(2.0) - std::lgamma(0.5 * nu);
  double sum = 0;
  for (int i = 0; i <= steps; ++i) {
    const double w = i * h;
    const double density = w > 0 ? std::exp(logNorm + (0.5 * nu - 1) * std::log(w) - 0.5 * w) : 0.0;
    const double phi = 0.5 * std::erfc(-(t * std::sqrt(w / nu) - delta) / std::numbers::sqrt2);
    sum += (i == 0 || i == steps ? 1 : i % 2 ? 4 : 2) * density * phi;
  }
  return sum * h / 3;
}

// The two-sided critical value of a central t by bisection on its tail.
double tCritical(double nu) {
  double lo = 0, hi = 100;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (simensayo::studentTwoSidedP(mid, nu) > 0.05 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode, dataFile, fitName;
  int replicates = -1, patients = 200, visits = 6, dropout = 10, perGroup = 8, repetitions = 5;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double effect = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "simensayo_mmrm_study: %s necesita un valor\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--tiempos" || a == "--nulo" || a == "--potencia") mode = a;
    else if (a == "--ajustar") mode = a, fitName = value();
    else if (a == "--replicas") replicates = std::atoi(value());
    else if (a == "--pacientes") patients = std::atoi(value());
    else if (a == "--visitas") visits = std::atoi(value());
    else if (a == "--abandonos") dropout = std::atoi(value());
    else if (a == "--por-grupo") perGroup = std::atoi(value());
    else if (a == "--efecto") effect = std::atof(value());
    else if (a == "--hilos") threads = std::atoi(value());
    else if (a == "--repeticiones") repetitions = std::atoi(value());
    else if (a == "--datos") dataFile = value();
    else {
      std::fprintf(stderr, "simensayo_mmrm_study: argumento desconocido '%s'\n", a.c_str());
      return 2;
    }
  }
  if (mode.empty() || patients < 4 || visits < 2 || perGroup < 2 || threads < 1 || repetitions < 1 || dropout < 0 ||
      dropout > 100) {
    std::fprintf(stderr, "simensayo_mmrm_study: --tiempos, --ajustar, --nulo o --potencia, y valores en rango\n");
    return 2;
  }
  if (mode == "--ajustar") return fitFile(fitName, visits, repetitions);

  Design d;
  if (mode == "--tiempos") {
    d.perGroup = patients / 2;
    d.visits = visits;
    d.dropoutPercent = dropout;
    if (!dataFile.empty()) writeData(dataFile, d, 20);
    std::vector<ReplicateData> data;
    for (int r = 1; r <= (replicates > 0 ? replicates : 200); ++r) data.push_back(replicate(d, r));
    std::printf("%zu réplicas de %d pacientes x %d visitas, %d %% de abandonos\n", data.size(), patients, visits,
                dropout);
    printTimes(data, repetitions);
    return 0;
  }

  d.perGroup = perGroup;
  d.visits = 5;
  d.dropoutPercent = 0;
  if (replicates < 0) replicates = 10000;
  const auto t0 = Clock::now();
  if (mode == "--nulo") {
    std::vector<Analysis> analyses = {
        {"pendientes, entre/dentro", AnalysisModel::RandomSlopes, DfRule::Classical},
        {"pendientes, Satterthwaite", AnalysisModel::RandomSlopes, DfRule::Satterthwaite},
        {"pendientes, Kenward-Roger", AnalysisModel::RandomSlopes, DfRule::KenwardRoger},
        {"MMRM, residuales", AnalysisModel::Mmrm, DfRule::Classical},
        {"MMRM, Satterthwaite", AnalysisModel::Mmrm, DfRule::Satterthwaite},
        {"MMRM, Kenward-Roger", AnalysisModel::Mmrm, DfRule::KenwardRoger},
        {"MMRM robustos, residuales", AnalysisModel::Mmrm, DfRule::Classical, true},
        {"MMRM robustos, Satterthwaite", AnalysisModel::Mmrm, DfRule::Satterthwaite, true},
    };
    std::vector<Tally> tallies(analyses.size());
    runStudy(d, replicates, threads, analyses, tallies);
    std::printf("sin efecto, 2 grupos x %d, tiempos 0..4, %d réplicas: rechazos al 5 %%\n", perGroup, replicates);
    for (size_t a = 0; a < analyses.size(); ++a) tallies[a].print(analyses[a].name);
  } else {
    d.effect = effect;
    d.effectOnSlope = false;
    std::vector<Analysis> analyses = {{"MMRM, residuales", AnalysisModel::Mmrm, DfRule::Classical},
                                      {"MMRM, Kenward-Roger", AnalysisModel::Mmrm, DfRule::KenwardRoger}};
    std::vector<Tally> tallies(analyses.size());
    runStudy(d, replicates, threads, analyses, tallies);
    // Sigma_VV at the last time t = 4: a^2 + b^2 t^2 + e^2.
    const double t = d.visits - 1;
    const double sigmaVV = d.interceptSd * d.interceptSd + d.slopeSd * d.slopeSd * t * t + d.errorSd * d.errorSd;
    const double nu = 2.0 * perGroup - 2, delta = effect / std::sqrt(2 * sigmaVV / perGroup);
    const double c = tCritical(nu);
    const double power = 1 - noncentralTCdf(c, nu, delta) + noncentralTCdf(-c, nu, delta);
    std::printf("efecto %.3g, 2 grupos x %d completos, %d réplicas: potencia al 5 %%\n", effect, perGroup, replicates);
    std::printf("%-38s %.4f (t de df %.0f, no centralidad %.4f)\n", "forma cerrada", power, nu, delta);
    for (size_t a = 0; a < analyses.size(); ++a) tallies[a].print(analyses[a].name);
  }
  std::printf("%.1f s en %d hilos\n", seconds(Clock::now() - t0), threads);
  return 0;
}
