// The warning of a power, or of a sample size, from too few replicates.
#include "power/replicate_precision.h"

#include <gtest/gtest.h>

namespace simensayo {
namespace {

ComparisonSummary comparison(int group, long replicates, double power, double se, double low, double high) {
  ComparisonSummary c;
  c.group = group;
  c.replicates = c.tested = replicates;
  c.power = power;
  c.monteCarloSe = se;
  c.powerLow = low;
  c.powerHigh = high;
  return c;
}

TEST(ReplicatePrecision, TheReplicatesNeededAreThoseOfTheWorstPowerInTheInterval) {
  EXPECT_EQ(replicatesForPrecision(0.342, 1.0), 385);  // 1/2 in the interval: 1.96² / 4 / 0.05²
  EXPECT_EQ(replicatesForPrecision(0.9, 0.95), 139);   // 0.9: 1.96² 0.09 / 0.05²
  EXPECT_EQ(replicatesForPrecision(0.0, 0.01), 100);   // never fewer than 100
}

TEST(ReplicatePrecision, AStudyWarnsOfItsWidestIntervalOnly) {
  PowerSummary s;
  s.comparisons = {comparison(2, 2, 1.0, 0.0, 0.342, 1.0)};
  EXPECT_EQ(studyPrecisionWarning(s, u','),
            "aviso: la potencia del grupo 2 - 1 sale de 2 réplicas (txtNumReplicas): error estándar Monte Carlo "
            "0,000, IC 95 % de la potencia 0,342-1,000 (±0,329); para un IC de ±0,05 hacen falta unas 385 "
            "réplicas (txtNumReplicas=385)");
  // 1,000 replicates, ±0,025: nothing to say; 400 at 0,5: ±0,049, nothing either.
  s.comparisons = {comparison(2, 1000, 0.8, 0.0126, 0.775, 0.824), comparison(3, 400, 0.5, 0.025, 0.451, 0.549)};
  EXPECT_EQ(studyPrecisionWarning(s, u','), "");
  // 300 at 0,5 (±0,056) and 120 near 1 (±0,03): the first is told; the F test is named as such.
  s.comparisons = {comparison(2, 120, 0.98, 0.013, 0.94, 1.0), comparison(0, 300, 0.5, 0.029, 0.444, 0.556)};
  EXPECT_EQ(studyPrecisionWarning(s, u'.').rfind("aviso: la potencia de la prueba F global sale de 300 réplicas "
                                                 "(txtNumReplicas): ",
                                                 0),
            0u);
  EXPECT_NE(studyPrecisionWarning(s, u'.').find("(±0.056); para un IC de ±0.05 hacen falta unas 385"),
            std::string::npos);
  // Fewer than 100 warn however narrow their interval.
  s.comparisons = {comparison(2, 99, 1.0, 0.0, 0.99, 1.0)};
  EXPECT_NE(studyPrecisionWarning(s, u','), "");
}

TEST(ReplicatePrecision, ACurveWarnsAtItsAnswerOnly) {
  PowerCurve curve;
  CurvePoint small, answer;
  small.size = 10;
  small.global = comparison(2, 50, 0.2, 0.05, 0.1, 0.33);
  answer.size = 40;
  answer.global = comparison(2, 50, 0.8, 0.05, 0.66, 0.89);
  curve.points = {small, answer};
  EXPECT_EQ(curvePrecisionWarning(curve, u','), "");  // no answer yet
  curve.answer = {CurveAnswerKind::Found, 40};
  EXPECT_EQ(curvePrecisionWarning(curve, u',')
                .rfind("aviso: la respuesta (40 pacientes por grupo) sale de 50 réplicas (txtNumReplicas): ", 0),
            0u);
  curve.points[1].global = comparison(2, 500, 0.8, 0.018, 0.763, 0.834);
  EXPECT_EQ(curvePrecisionWarning(curve, u','), "");
}

}  // namespace
}  // namespace simensayo
