// The mixed-model fit over a whole simulated power study: R replicates of a
// two-group trial (default 1,000 replicates of 200 patients x 6 visits), data
// made here by a simple seeded generator, each replicate generated, fitted
// and dropped by the thread that takes it.
//
//   simensayo_fit_study [--replicas R] [--pacientes N] [--hilos T] [--abandonos P]
//                       [--datos FILE [--replicas-datos K]]
//   simensayo_fit_study --ajustar FILE [--repeticiones K]
//
// Prints the time per fit on one core (mean and median over the replicates),
// the whole study on T threads (default: the cores the process may use), the
// power it found and the peak memory. --abandonos P drops each visit with
// probability P % (the patients' visit patterns then differ). --datos also writes the first K
// replicates (default 20) as a general-model data file, decimal point, for
// bench/fit_vs_r; --ajustar fits every replicate of such a file K times and
// prints the time per fit, the same figure on the same data as R's.

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analyses.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"
#include "support/seeded_normals.h"

namespace {

using simensayo::FitStatus;
using simensayo::ReplicateData;
using Clock = std::chrono::steady_clock;

const std::vector<double> kTimes = {0, 1, 3, 6, 9, 12};

using Normals = simensayo::testing::SeededNormals;

// Two groups of n/2 patients: intercept 8.34 (sd 1), slope 0.5 and 0.8 (sd
// 0.5, correlation 0.3 with the intercept), error sd 2.52.
int dropoutPercent = 0;

// A percentage 0..99, from a normal draw through its distribution function.
int dropDraw(Normals& normal) {
  const double u = 0.5 * std::erfc(-normal.next() / std::numbers::sqrt2);
  return std::min(99, static_cast<int>(u * 100));
}

ReplicateData replicate(int r, int patients) {
  Normals normal(0x5EED0000ULL + static_cast<uint64_t>(r) * 0x100000001B3ULL);
  ReplicateData data;
  data.reserve(patients);
  for (int i = 0; i < patients; ++i) {
    const int group = i < patients / 2 ? 1 : 2;
    const double z1 = normal.next(), z2 = normal.next();
    const double a = 8.34 + 1.0 * z1;
    const double b = (group == 1 ? 0.5 : 0.8) + 0.5 * (0.3 * z1 + std::sqrt(1 - 0.09) * z2);
    simensayo::PatientSeries p{group, {}};
    p.visits.reserve(kTimes.size());
    for (double t : kTimes) {
      const double y = a + b * t + 2.52 * normal.next();
      if (dropoutPercent == 0 || dropDraw(normal) >= dropoutPercent) p.visits.push_back({t, y});
    }
    data.push_back(std::move(p));
  }
  return data;
}

int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void writeData(const std::string& name, int replicates, int patients) {
  std::ofstream out(name, std::ios::binary);
  out << "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: 0\r\n"
         "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE \r\n";
  char value[32];
  for (int r = 1; r <= replicates; ++r) {
    const ReplicateData data = replicate(r, patients);
    for (int i = 0; i < patients; ++i) {
      const auto& p = data[i];
      const int individual = p.group == 1 ? i + 1 : i + 1 - patients / 2;
      size_t observed = 0;
      for (size_t v = 0; v < kTimes.size(); ++v) {
        if (observed < p.visits.size() && p.visits[observed].time == kTimes[v])
          std::snprintf(value, sizeof value, "%.7g", p.visits[observed++].value);
        else std::snprintf(value, sizeof value, ".");
        out << r << ' ' << individual << ' ' << p.group << ' ' << v + 1 << ' ' << value << "\r\n";
      }
    }
  }
  if (!out.flush()) {
    std::fprintf(stderr, "simensayo_fit_study: no se ha podido escribir %s\n", name.c_str());
    std::exit(1);
  }
}

int fitFile(const std::string& name, int repetitions) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "simensayo_fit_study: no se puede abrir %s\n", name.c_str());
    return 1;
  }
  std::vector<ReplicateData> replicates;
  simensayo::readGeneralModelData(in, kTimes, [&](int, ReplicateData&& d) { replicates.push_back(std::move(d)); });
  double total = 0;
  for (int k = 0; k < repetitions; ++k)
    for (const ReplicateData& d : replicates) {
      const auto t0 = Clock::now();
      const auto fit =
          simensayo::analyseReplicate(d, 2, simensayo::AnalysisModel::RandomSlopes, simensayo::DfRule::Classical);
      total += seconds(Clock::now() - t0);
      if (k == 0)
        std::printf("replica_fichero %zu p %.6g logLik %.10g %s\n", &d - replicates.data() + 1, fit.comparisons[0].p,
                    fit.logLikelihoodReml, simensayo::statusWord(fit.status));
    }
  std::printf("simensayo: %.4f ms por ajuste (%zu réplicas del fichero x %d)\n",
              1e3 * total / (replicates.size() * repetitions), replicates.size(), repetitions);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int replicates = 1000, patients = 200, threads = usableCores(), dataReplicates = 20, repetitions = 20;
  std::string dataFile, fitName;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "simensayo_fit_study: %s necesita un valor\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--replicas") replicates = std::atoi(value());
    else if (a == "--pacientes") patients = std::atoi(value());
    else if (a == "--hilos") threads = std::atoi(value());
    else if (a == "--datos") dataFile = value();
    else if (a == "--abandonos") dropoutPercent = std::atoi(value());
    else if (a == "--replicas-datos") dataReplicates = std::atoi(value());
    else if (a == "--ajustar") fitName = value();
    else if (a == "--repeticiones") repetitions = std::atoi(value());
    else {
      std::fprintf(stderr, "simensayo_fit_study: argumento desconocido '%s'\n", a.c_str());
      return 2;
    }
  }
  if (replicates < 1 || patients < 4 || threads < 1 || dataReplicates < 1 || repetitions < 1) {
    std::fprintf(stderr, "simensayo_fit_study: valores fuera de rango\n");
    return 2;
  }
  if (!fitName.empty()) return fitFile(fitName, repetitions);
  if (!dataFile.empty()) writeData(dataFile, dataReplicates, patients);

  // One core: the fits alone, replicate by replicate.
  std::vector<double> perFit;
  perFit.reserve(replicates);
  for (int r = 1; r <= replicates; ++r) {
    const ReplicateData data = replicate(r, patients);
    const auto t0 = Clock::now();
    const auto fit =
        simensayo::analyseReplicate(data, 2, simensayo::AnalysisModel::RandomSlopes, simensayo::DfRule::Classical);
    perFit.push_back(seconds(Clock::now() - t0));
    if (fit.status == FitStatus::NotConverged) std::printf("réplica %d: %s\n", r, fit.reason.c_str());
  }
  double mean = 0;
  for (double t : perFit) mean += t / replicates;
  std::nth_element(perFit.begin(), perFit.begin() + replicates / 2, perFit.end());
  const double median = perFit[replicates / 2];

  // The whole study, generation included, on all threads.
  std::atomic<int> next{1};
  std::atomic<int> rejections{0}, boundary{0}, failed{0};
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int r; (r = next.fetch_add(1)) <= replicates;) {
        const auto fit = simensayo::analyseReplicate(replicate(r, patients), 2, simensayo::AnalysisModel::RandomSlopes,
                                                     simensayo::DfRule::Classical);
        if (fit.status == FitStatus::NotConverged) ++failed;
        else if (fit.comparisons[0].p < 0.05) ++rejections;
        if (fit.status == FitStatus::Boundary) ++boundary;
      }
    });
  for (auto& th : pool) th.join();
  const double study = seconds(Clock::now() - t0);

  std::printf("%d réplicas de %d pacientes x %zu visitas (2 grupos)\n", replicates, patients, kTimes.size());
  std::printf("un núcleo: %.4f ms por ajuste de media, %.4f ms la mediana\n", 1e3 * mean, 1e3 * median);
  std::printf("estudio entero en %d hilos: %.3f s (generación incluida)\n", threads, study);
  std::printf("potencia a 0.05: %.4f; en la frontera: %d; sin convergencia: %d\n",
              static_cast<double>(rejections) / (replicates - failed), boundary.load(), failed.load());
  std::printf("memoria máxima: %.1f MB\n", peakMegabytes());
  return 0;
}
