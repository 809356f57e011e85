// The trial by visits' lines made in blocks on helper threads are the lines
// made one by one from the same source, whatever the mechanism.

#include <gtest/gtest.h>

#include <vector>

#include "common/run_environment.h"
#include "marginal_model/inputs.h"
#include "marginal_model/run.h"
#include "marginal_model/window_controls.h"
#include "numerics/random_source.h"
#include "stream/line_observer.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

// The program's source, one draw at a time: the run cannot replay it, so it
// makes its lines one by one on its own thread.
class OneByOne final : public RandomSource {
 public:
  explicit OneByOne(UniformSource& source) : source_(source) {}
  double draw() override { return source_.draw(); }
  void reseedFromClock() override { source_.reseedFromClock(); }

 private:
  UniformSource& source_;
};

struct KeptLines final : LineObserver {
  std::vector<DataLine> kept;
  std::vector<int> ended;
  void lines(std::span<const DataLine> l) override { kept.insert(kept.end(), l.begin(), l.end()); }
  void replicateEnded(int r) override { ended.push_back(r); }
};

KeptLines linesOf(const WindowState& w, bool blocks) {
  testing::FakeEnvironment fakes;
  testing::FixedClock clock;
  UniformSource random(clock, 77);
  OneByOne single(random);
  RunEnvironment env{fakes.screen,     fakes.outputs, blocks ? static_cast<RandomSource&>(random) : single,
                     fakes.generators, fakes.files,   fakes.regional};
  KeptLines kept;
  RunOutputs outputs;
  outputs.dataFile = false;
  outputs.observers = {&kept};
  EXPECT_TRUE(simulateMarginalModel(readMarginalInputs(w, fakes.regional), env, outputs));
  return kept;
}

TEST(MarginalLinesThreads, BlocksOnHelperThreadsMakeTheLinesOneByOneMakes) {
  for (const char16_t* mechanism : {u"optMecanismo(1)", u"optMecanismo(2)", u"optMecanismo(3)"}) {
    WindowState w(marginalModelTable());
    w.setText(u"txtNumCasos", u"700");
    w.setText(u"txtNumReplicas", u"3");
    w.setText(u"txtAbandonoFinal(1)", u"20");
    w.setText(u"txtAbandonoFinal(2)", u"35,5");
    w.setText(u"txtEfectoAbandono", u"-0,8");
    w.setState(u"optMecanismo(1)", 0);
    w.setState(mechanism, 1);
    const KeptLines a = linesOf(w, true), b = linesOf(w, false);
    ASSERT_EQ(a.kept.size(), 3u * 1400 * 4);
    ASSERT_EQ(a.kept.size(), b.kept.size());
    for (size_t i = 0; i < a.kept.size(); ++i) {
      ASSERT_EQ(a.kept[i].value, b.kept[i].value) << i;
      ASSERT_EQ(a.kept[i].dropped, b.kept[i].dropped) << i;
      ASSERT_EQ(a.kept[i].patientInReplicate, b.kept[i].patientInReplicate) << i;
    }
    EXPECT_EQ(a.ended, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.ended, b.ended);
  }
}

}  // namespace
}  // namespace simensayo
