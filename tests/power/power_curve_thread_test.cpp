// A power curve on many threads: the same curve as on one, and a request to
// stop that keeps the sizes finished.

#include <gtest/gtest.h>

#include "common/interruption.h"
#include "common/run_error.h"
#include "general_model/general_model_binding.h"
#include "power/curve_report.h"
#include "power/power_curve.h"
#include "power/power_study.h"
#include "power/sample_size_study.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

// The seed is fixed, so two calls differ in nothing but the number of threads. Three groups give
// two comparisons at each size.
CurveSetup setup(unsigned threads) {
  WindowState w(powerTable());
  w.setText(u"txtNumGrupos", u"3");
  w.setText(u"txtNumVisitas", u"5");
  w.setText(u"txtEffectSize(1)", u"0,3");
  w.setText(u"txtEffectSize(2)", u"0,6");
  w.setState(u"chkEfectosIndependientes", 1);
  CurveSetup s;
  s.in = readGeneralModelInputs(bindGeneralModel(w), RegionalSettings::withDecimal(u','));
  s.sizes = {6, 12, 30};
  s.replicates = 60;
  s.seed = 11;
  s.threads = threads;
  return s;
}

TEST(PowerCurveThreads, ManyThreadsDrawTheCurveOfOne) {
  PowerCurve one, many;
  drawPowerCurve(setup(1), nullptr, one);
  drawPowerCurve(setup(4), nullptr, many);
  // The CSV is compared as text at full precision, so a difference in the last digit of a power,
  // as from summing in another order, would fail here even where the table rounds it away.
  EXPECT_EQ(curveCsv(one), curveCsv(many));
  EXPECT_EQ(curveTable(one, u','), curveTable(many, u','));
}

// Asks the run to stop once the first size is fitted.
class StopAfter final : public RunProgress {
 public:
  explicit StopAfter(long replicates) : replicates_(replicates) {}
  void advanced(ProgressUnit, int64_t done, int64_t) override {
    // The test is for equality, so the count given must be one that the progress reports. Here 60
    // is the replicates of one size, reached as size 6 is completed.
    if (done == replicates_) requestInterruption(2);
  }

 private:
  long replicates_;
};

TEST(PowerCurveThreads, StoppedItKeepsTheSizesFinished) {
  StopAfter stop(60);
  PowerCurve curve;
  try {
    // The curve is filled through the caller's object, which is how the finished size outlives the
    // exception.
    drawPowerCurve(setup(4), &stop, curve);
    ADD_FAILURE() << "not stopped";
  } catch (const RunError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Interrupted);
  }
  // The request belongs to the process, not to the run, and would stop later runs too. It is
  // cleared before the assertions because a failed ASSERT leaves the test at once.
  requestInterruption(0);
  ASSERT_EQ(curve.points.size(), 1u);
  EXPECT_EQ(curve.points[0].size, 6);
  EXPECT_EQ(curve.points[0].summary.replicates, 60);
  // One size of the three was drawn, so there is no answer, and the kind is the one for which the
  // answer line is empty.
  EXPECT_EQ(curve.answer.kind, CurveAnswerKind::NotReached);
}

// The order's study, stopped the same way, writes the rows of the sizes
// finished and says how many there are.
TEST(PowerCurveThreads, AStoppedStudyWritesTheRowsOfTheSizesFinished) {
  testing::FakeEnvironment fake;
  RunEnvironment env = fake.env();
  StopAfter stop(60);
  env.progress = &stop;
  WindowState w(powerTable());
  w.setText(u"txtNumGrupos", u"3");
  w.setText(u"txtNumVisitas", u"5");
  w.setText(u"txtNumReplicas", u"60");
  w.setText(u"txtTamanos", u"6; 12; 30");
  SampleSizeOptions options;
  options.threads = 4;
  options.showMessage = false;
  SampleSizeResult result;
  // Unlike drawPowerCurve, the study does not let the interruption out as an exception: it returns
  // false and describes the stop in the result.
  const bool whole = runSampleSizeStudy(w, env, 11, options, result);
  requestInterruption(0);
  EXPECT_FALSE(whole);
  EXPECT_TRUE(result.drawn);
  EXPECT_TRUE(result.interrupted);
  EXPECT_TRUE(
      result.message.starts_with("Curva interrumpida: 60 réplicas ajustadas; el fichero de la curva conserva "
                                 "las filas de 1 tamaño terminado\n"))
      << result.message;
  const std::vector<std::string> lines = testing::crlfLines(fake.files.files.at(u"CurvaPotencia.csv"));
  // The header and two rows, groups 2 and 3 of size 6; nothing of size 12 may be in the file, even
  // if some of its replicates had been started.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].starts_with("6,2,60,")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("6,3,60,")) << lines[2];
}

}  // namespace
}  // namespace simensayo
