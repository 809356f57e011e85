// The pieces that every data line pays for, one benchmark each, and a whole
// general-model run into a sink that drops the bytes (per line).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/output_file.h"
#include "common/run_environment.h"
#include "common/window_state.h"
#include "effects/correlated_normals.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "numerics/draws.h"
#include "numerics/normal_batch.h"
#include "numerics/number_text.h"
#include "numerics/random_source.h"
#include "viral_load/text_format.h"

namespace simensayo {
namespace {

// Values like those of a data file: a few units to a few tens, both signs.
std::vector<float> sampleValues() {
  SequenceClock clock(1);
  UniformSource random(clock);
  std::vector<float> values(4096);
  for (float& v : values) v = static_cast<float>(normalDraw(random, 8.34, 10.0));
  return values;
}

// One text per iteration, of values like a file's: text(out, value) -> size.
template <class Text>
void texts(benchmark::State& state, Text text) {
  const std::vector<float> values = sampleValues();
  char out[kPatternTextMax];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text(out, values[i++ & 4095]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RegionalTextSingle(benchmark::State& state) {
  texts(state, [](char* out, float v) { return formatSingle(out, v, ','); });
}
BENCHMARK(BM_RegionalTextSingle);

void BM_RegionalTextSinglePlain(benchmark::State& state) {
  texts(state, [](char* out, float v) { return formatSinglePlain(out, v, ','); });
}
BENCHMARK(BM_RegionalTextSinglePlain);

// "#.000"
void BM_PatternText(benchmark::State& state) {
  texts(state, [](char* out, float v) { return formatPattern(out, v, 0, 3, ','); });
}
BENCHMARK(BM_PatternText);

// "#.000" as the viral-load lines write it.
void BM_ViralValueText(benchmark::State& state) {
  texts(state, [](char* out, float v) { return formatValue(out, v, ','); });
}
BENCHMARK(BM_ViralValueText);

void BM_NormalDraw(benchmark::State& state) {
  SequenceClock clock(1);
  UniformSource random(clock);
  for (auto _ : state) benchmark::DoNotOptimize(normalDraw(random, 8.34, 2.52));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalDraw);

// Through the program-wide RandomSource interface, as the windows' routines draw.
void BM_NormalDrawVirtual(benchmark::State& state) {
  SequenceClock clock(1);
  UniformSource uniform(clock);
  RandomSource& random = uniform;
  benchmark::DoNotOptimize(&random);
  for (auto _ : state) benchmark::DoNotOptimize(mNormal(random, 8.34, 2.52));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalDrawVirtual);

// The normal draws of the data lines: made for a block at once, by the fast
// sine and logarithm over whole vectors, each narrowed to its float (the
// library's functions wherever the fast value could change it). Per draw.
void BM_NormalDrawBlock(benchmark::State& state) {
  std::vector<uint64_t> starts(NormalBatch::kCapacity);
  SequenceClock clock(1);
  UniformSource random(clock);
  for (uint64_t& s : starts) {
    s = random.state();
    random.skip(3);
  }
  auto batch = std::make_unique<NormalBatch>();
  for (auto _ : state) {
    batch->make(starts.data(), starts.size(), 1);
    for (size_t i = 0; i < starts.size(); ++i) {
      NormalBatch::Draws draws = batch->of(i);
      benchmark::DoNotOptimize(draws.normal32(8.34, 2.52));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(starts.size()));
}
BENCHMARK(BM_NormalDrawBlock);

// One dropout decision, its reseed included, with the seeded clock and with
// the machine's.
void dropouts(benchmark::State& state, Clock& clock) {
  UniformSource random(clock);
  for (auto _ : state) benchmark::DoNotOptimize(dropoutDecision(random, 10.0));
  state.SetItemsProcessed(state.iterations());
}
void BM_DropoutSeededClock(benchmark::State& state) {
  SequenceClock clock(1);
  dropouts(state, clock);
}
BENCHMARK(BM_DropoutSeededClock);
void BM_DropoutSystemClock(benchmark::State& state) {
  SystemClock clock;
  dropouts(state, clock);
}
BENCHMARK(BM_DropoutSystemClock);

class DropSink final : public OutputSink {
 public:
  void write(const char* data, size_t size) override {
    benchmark::DoNotOptimize(data + size);
    written_ += size;
  }
  uint64_t written() const override { return written_; }
  void truncate(uint64_t) noexcept override {}
  void close() override {}

 private:
  uint64_t written_ = 0;
};
class DropFiles final : public FileSystem {
 public:
  std::unique_ptr<OutputSink> openForOutput(TextView) override { return std::make_unique<DropSink>(); }
};
class QuietScreen final : public Screen {
 public:
  int mousePointer() const override { return 0; }
  void setMousePointer(int) override {}
  void showMessage(TextView) override {}
};

// A whole run of 5 groups x 2,000 patients x 10 visits (100,000 lines) per
// iteration; the rate is per data line. Argument: 1 mixed model with patient
// effects, 3 no mixed terms.
void BM_GeneralModelLine(benchmark::State& state) {
  WindowState window(form2Table());
  window.setText(u"txtNumReplicas", u"1");
  window.setText(u"txtNumCasos", u"2000");
  window.setText(u"txtNumVisitas", u"10");
  if (state.range(0) == 3) window.setState(u"chkModelMixte", 0);
  const ParametrosModelGeneral p = bindGeneralModel(window);
  SequenceClock clock(1);
  UniformSource random(clock);
  JacobiGeneratorFactory generators(7);
  QuietScreen screen;
  DropFiles files;
  RunEnvironment env{screen, window, random, generators, files, RegionalSettings::withDecimal(u',')};
  for (auto _ : state)
    if (!mSimularModelGeneral(p, env)) state.SkipWithError("the run failed");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GeneralModelLine)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace simensayo

BENCHMARK_MAIN();
