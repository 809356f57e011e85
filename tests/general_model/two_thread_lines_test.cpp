// With the program's own random source the runs make their lines in blocks,
// on as many threads as the process may use (alone; with helpers; with
// helpers and a writer thread); with any other source, line by line. Both
// forms must write the same bytes and fail at the same line, so each case
// runs from the same seed on the UniformSource itself and behind a wrapper,
// with the process held to one, two, three and all of its cores.
#include <gtest/gtest.h>
#include <sched.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/cores.h"
#include "common/window_state.h"
#include "effects/replicate_streams.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "support/fakes.h"
#include "viral_load/run.h"
#include "viral_load/viral_load_binding.h"

namespace simensayo {
namespace {

using testing::FakeOutputs;
using testing::FakeScreen;
using testing::MemoryFileSystem;

// The same draws, but not a UniformSource: the runs stay on one thread.
class Forwarding final : public RandomSource {
 public:
  explicit Forwarding(UniformSource& source) : source_(source) {}
  double draw() override { return source_.draw(); }
  void reseedFromClock() override { source_.reseedFromClock(); }

 private:
  UniformSource& source_;
};

struct Outcome {
  bool ok;
  std::string file;
  std::vector<Text> messages;
  std::vector<Text> failedControls;
  uint64_t sourceState;
};

using LineRun = std::function<bool(RunEnvironment&)>;

// What a run tells of its lines.
class RecordingProgress final : public RunProgress {
 public:
  void advanced(ProgressUnit unit, int64_t done, int64_t expected) override {
    EXPECT_EQ(unit, ProgressUnit::Lines);
    if (!calls.empty()) {
      EXPECT_GE(done, calls.back().first);
      EXPECT_EQ(expected, calls.back().second);
    }
    calls.emplace_back(done, expected);
  }
  std::vector<std::pair<int64_t, int64_t>> calls;
};

// streams: the replicates' own streams, with that range.
Outcome runWith(const LineRun& run, bool twoThreads, int64_t failAfterBytes = -1,
                std::optional<ReplicateRange> streams = std::nullopt, RunProgress* progress = nullptr) {
  SequenceClock clock(99);
  UniformSource uniform(clock, 12345);
  Forwarding forwarding(uniform);
  FakeScreen screen;
  FakeOutputs outputs;
  JacobiGeneratorFactory generators(7);
  MemoryFileSystem files;
  files.failAfterBytes = failAfterBytes;
  RunEnvironment env{screen,     outputs, twoThreads ? static_cast<RandomSource&>(uniform) : forwarding,
                     generators, files,   RegionalSettings::withDecimal(u',')};
  std::optional<ReplicateStreams> own;
  if (streams) env.replicates = &own.emplace(31, uniform, clock, *streams);
  env.progress = progress;
  const bool ok = run(env);
  return {ok, files.files[u"datos.txt"], screen.messages, screen.failedControls, uniform.state()};
}

LineRun generalModel(std::vector<std::pair<Text, Text>> fields, std::vector<std::pair<Text, int>> boxes = {}) {
  return [=](RunEnvironment& env) {
    WindowState w(form2Table());
    w.setText(u"txtBaseDatos", u"datos.txt");
    for (const auto& [name, text] : fields) w.setText(name, text);
    for (const auto& [name, state] : boxes) w.setState(name, state);
    return mSimularModelGeneral(bindGeneralModel(w), env);
  };
}

LineRun viralLoad(std::vector<std::pair<Text, Text>> fields, std::vector<std::pair<Text, int>> boxes = {}) {
  return [=](RunEnvironment& env) {
    WindowState w(form1Table());
    w.setText(u"txtBaseDatos", u"datos.txt");
    for (const auto& [name, text] : fields) w.setText(name, text);
    for (const auto& [name, state] : boxes) w.setState(name, state);
    return simulateViralLoad(bindViralLoad(w), env);
  };
}

// Runs body with this thread (and the threads it starts) held to the first
// 1, 2, 3 and all of the cores it may use, as far as there are that many.
void onCoreCounts(const std::function<void()>& body) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const int available = CPU_COUNT(&all);
  std::vector<int> counts;
  for (int k : {1, 2, 3, available})
    if (k <= available && (counts.empty() || counts.back() < k)) counts.push_back(k);
  for (int k : counts) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < k; ++cpu)
      if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &some), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    SCOPED_TRACE(::testing::Message() << k << " cores, " << parallelLineHelpers() << " helpers");
    body();
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

struct Case {
  const char* name;
  LineRun run;
  bool ok;
  std::optional<ReplicateRange> streams = std::nullopt;
  // The texts make the failure certain before the first patient's lines are
  // whole: neither way writes a byte.
  bool beforeTheFirstByte = false;
};

TEST(TwoThreadLines, WriteTheBytesOfTheOneThreadLoopAndFailAtTheSameLine) {
  const std::vector<Case> cases = {
      {"formula 1, several blocks",
       generalModel({{u"txtNumReplicas", u"3"}, {u"txtNumCasos", u"2000"}, {u"txtNumVisitas", u"10"}}), true},
      {"formula 2, no dropout draw",
       generalModel({{u"txtNumCasos", u"900"}, {u"txtNumVisitas", u"10"}, {u"txtAbanonosGenerales", u"0"}},
                    {{u"chkVariacionPaciente", 0}}),
       true},
      {"formula 3, every value dropped",
       generalModel({{u"txtNumCasos", u"900"}, {u"txtNumVisitas", u"10"}, {u"txtAbanonosGenerales", u"100"}},
                    {{u"chkModelMixte", 0}}),
       true},
      // The error's draw leaves the 32-bit range now and then: the first
      // such line, deep in a later block, ends the file.
      {"formula 1, a value out of range in a later block",
       generalModel({{u"txtNumReplicas", u"5"},
                     {u"txtNumCasos", u"2000"},
                     {u"txtNumVisitas", u"10"},
                     {u"txtMediaError", u"3e38"},
                     {u"txtSdvError", u"1e37"}}),
       false},
      {"formula 3, a correlation above 1 at visit V4",
       generalModel({{u"txtNumCasos", u"50"}, {u"txtNumVisitas", u"6"}, {u"txtCorrelacion(4)", u"1,5"}},
                    {{u"chkModelMixte", 0}}),
       false, std::nullopt, true},
      {"a group larger than the effects matrix",
       generalModel({{u"txtNumCasos", u"20"}, {u"txtNumPacGrupo(0)", u"5"}, {u"txtNumPacGrupo(1)", u"9000"}},
                    {{u"chkNumPac", 0}}),
       false},
      {"eleven visits", generalModel({{u"txtNumVisitas", u"11"}}), false, std::nullopt, true},
      {"own patients, monotone dropout, CSV",
       generalModel({{u"txtNumReplicas", u"3"},
                     {u"txtNumCasos", u"700"},
                     {u"txtNumVisitas", u"10"},
                     {u"txtAbanonosGenerales", u"15"}},
                    {{u"chkEfectosIndependientes", 1}, {u"chkAbandonoDefinitivo", 1}, {u"optFormato(2)", 1}}),
       true},
      // Rates per group and visit: a rate of 0 takes no draw, so the lines'
      // draws start where the rule says.
      {"own patients, monotone MAR dropout, rates per group and visit",
       generalModel({{u"txtNumReplicas", u"3"},
                     {u"txtNumCasos", u"700"},
                     {u"txtNumVisitas", u"8"},
                     {u"txtAbandonoGrupo(2)", u"0"},
                     {u"txtAbandonoGrupo(3)", u"35"},
                     {u"txtAbandonoVisita(2)", u"0"},
                     {u"txtAbandonoVisita(5)", u"60"},
                     {u"txtEfectoAbandono", u"1,5"}},
                    {{u"chkEfectosIndependientes", 1}, {u"chkAbandonoDefinitivo", 1}, {u"optMecanismo(2)", 1}}),
       true},
      {"formula 3, monotone MNAR dropout, intermittent rates per group",
       generalModel({{u"txtNumCasos", u"900"},
                     {u"txtNumVisitas", u"6"},
                     {u"txtAbandonoGrupo(1)", u"0"},
                     {u"txtAbandonoGrupo(4)", u"100"},
                     {u"txtEfectoAbandono", u"-2"}},
                    {{u"chkModelMixte", 0}, {u"chkAbandonoDefinitivo", 1}, {u"optMecanismo(3)", 1}}),
       true},
      // Every patient's lines read the rate of V4: certain before the
      // first line, so the file is left as it was.
      {"intermittent rates per visit, one failing at V4",
       generalModel({{u"txtNumCasos", u"1500"},
                     {u"txtNumVisitas", u"6"},
                     {u"txtAbandonoVisita(1)", u"40"},
                     {u"txtAbandonoVisita(4)", u"1E400"}}),
       false, std::nullopt, true},
      {"intermittent rates per visit, group 2's failing at its first line",
       generalModel({{u"txtNumCasos", u"1500"},
                     {u"txtNumVisitas", u"6"},
                     {u"txtAbandonoVisita(1)", u"40"},
                     {u"txtAbandonoGrupo(2)", u"1E400"}}),
       false},
      {"own patients and streams, replicates 2 to 5 of 6",
       generalModel({{u"txtNumReplicas", u"6"}, {u"txtNumCasos", u"300"}, {u"txtNumVisitas", u"7"}},
                    {{u"chkEfectosIndependientes", 1}}),
       true, ReplicateRange{2, 5}},
      {"own patients, a group's count failing where the walk reaches it",
       generalModel({{u"txtNumReplicas", u"2"},
                     {u"txtNumCasos", u"900"},
                     {u"txtNumPacGrupo(0)", u"900"},
                     {u"txtNumPacGrupo(1)", u"1E400"}},
                    {{u"chkEfectosIndependientes", 1}, {u"chkNumPac", 0}}),
       false, ReplicateRange{}},
      {"viral load, own patients and streams, CSV",
       viralLoad({{u"txtNumCasos", u"600"}, {u"txtNumReplicas", u"9"}},
                 {{u"chkEfectosIndependientes", 1}, {u"optFormato(2)", 1}}),
       true, ReplicateRange{3, 9}},
      // A reading that fails strikes the first line that uses it; one that
      // no line uses never fails the run.
      {"formula 1, a visit time beyond the range at V2",
       generalModel({{u"txtNumCasos", u"1500"}, {u"txtVisita(2)", u"1e400"}}), false, std::nullopt, true},
      {"formula 3, group 3's shift unreadable at its first line",
       generalModel({{u"txtNumCasos", u"200"}, {u"txtEffectSize(2)", u""}}, {{u"chkModelMixte", 0}}), false},
      {"formula 1, a visit time beyond the range at V8, three visits",
       generalModel({{u"txtNumCasos", u"1500"}, {u"txtVisita(8)", u"1e400"}}), true},
      {"formula 3, an error mean beyond the range",
       generalModel({{u"txtNumCasos", u"1500"}, {u"txtMediaError", u"1e400"}}, {{u"chkModelMixte", 0}}), false,
       std::nullopt, true},
      {"viral load, several blocks", viralLoad({{u"txtNumCasos", u"2001"}, {u"txtNumReplicas", u"7"}}), true},
      {"viral load, a value out of range inside a case",
       viralLoad(
           {{u"txtNumCasos", u"5000"}, {u"txtNumReplicas", u"3"}, {u"txtMedia(0)", u"3e38"}, {u"txtSdv(0)", u"1e37"}}),
       false},
  };
  std::vector<Outcome> oneThread;
  for (const Case& c : cases) oneThread.push_back(runWith(c.run, false, -1, c.streams));
  onCoreCounts([&] {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      const Outcome& one = oneThread[i];
      const Outcome blocks = runWith(c.run, true, -1, c.streams);
      EXPECT_EQ(one.ok, c.ok);
      EXPECT_EQ(blocks.ok, one.ok);
      EXPECT_EQ(blocks.messages, one.messages);
      EXPECT_EQ(one.failedControls.size(), c.ok ? 0u : 1u);
      EXPECT_EQ(blocks.failedControls, one.failedControls);
      if (c.beforeTheFirstByte) EXPECT_EQ(one.file, "");
      else EXPECT_GT(one.file.size(), 100u);
      EXPECT_TRUE(blocks.file == one.file) << "sizes " << blocks.file.size() << " and " << one.file.size();
      if (c.ok) {
        EXPECT_EQ(blocks.sourceState, one.sourceState);
      }
    }
  });
}

// Either way, a run tells the lines it has made of the lines it expects,
// in order, and ends with all of them.
TEST(TwoThreadLines, TheRunsTellTheLinesMadeOfTheLinesExpected) {
  const struct {
    const char* name;
    LineRun run;
    int64_t lines;
    std::optional<ReplicateRange> streams;
  } cases[] = {
      {"general model", generalModel({{u"txtNumReplicas", u"3"}, {u"txtNumCasos", u"2000"}, {u"txtNumVisitas", u"4"}}),
       3 * 5 * 2000 * 4, std::nullopt},
      {"general model, replicates 2 to 3",
       generalModel({{u"txtNumReplicas", u"3"}, {u"txtNumCasos", u"300"}}, {{u"chkEfectosIndependientes", 1}}),
       2 * 5 * 300 * 3, ReplicateRange{2, 3}},
      {"viral load", viralLoad({{u"txtNumCasos", u"3000"}, {u"txtNumReplicas", u"2"}}), 2 * 3000 * 10, std::nullopt},
  };
  onCoreCounts([&] {
    for (const auto& c : cases)
      for (bool blocks : {false, true}) {
        SCOPED_TRACE(::testing::Message() << c.name << (blocks ? ", blocks" : ", one by one"));
        RecordingProgress progress;
        ASSERT_TRUE(runWith(c.run, blocks, -1, c.streams, &progress).ok);
        ASSERT_FALSE(progress.calls.empty());
        EXPECT_EQ(progress.calls.back(), std::make_pair(c.lines, c.lines));
      }
  });
}

TEST(TwoThreadLines, AFailingWriteEndsTheRunWithItsError) {
  const LineRun run = generalModel({{u"txtNumReplicas", u"4"}, {u"txtNumCasos", u"2000"}, {u"txtNumVisitas", u"10"}});
  const Outcome full = runWith(run, false);
  onCoreCounts([&] {
    for (int64_t after : {int64_t{0}, int64_t{150}, int64_t{3'000'000}}) {
      SCOPED_TRACE(after);
      const Outcome o = runWith(run, true, after);
      EXPECT_FALSE(o.ok);
      ASSERT_EQ(o.messages.size(), 1u);
      EXPECT_NE(o.messages[0].find(u"Se ha producido el error"), Text::npos);
      EXPECT_TRUE(o.file == testing::wholeLines(full.file.substr(0, static_cast<size_t>(after))))
          << o.file.size() << " bytes";
    }
  });
}

}  // namespace
}  // namespace simensayo
