// What a power curve writes: its CSV rows and its answer line.

#include "power/curve_report.h"

#include <gtest/gtest.h>

namespace simensayo {
namespace {

// Builds one comparison's summary from its counts. Power is divided by all replicates, not by the
// fits that gave an estimate: 806 of 1000 is 0.806, although tested is 996. The interval is
// deliberately lopsided, 0.025 below and 0.023 above, so swapped or recomputed bounds would show
// in the expected texts.
ComparisonSummary test(int group, long replicates, long rejections) {
  ComparisonSummary c;
  c.group = group;
  c.replicates = replicates;
  c.tested = replicates - 4;  // four fits made no estimate
  c.rejections = rejections;
  c.power = double(rejections) / double(replicates);
  c.monteCarloSe = 0.0125;
  c.powerLow = c.power - 0.025;
  c.powerHigh = c.power + 0.023;
  return c;
}

// Makes a point as a two-group curve has it: one comparison, of group 2, whose summary also serves
// as the global test. An empty closedForm stands for a size without one. Tests that need more
// groups overwrite the fields afterwards, global included, since it is a copy.
CurvePoint point(int size, std::vector<int> groups, long rejections, std::vector<double> closedForm,
                 bool searched = false) {
  CurvePoint p;
  p.size = size;
  p.groupSizes = std::move(groups);
  p.searched = searched;
  p.summary.replicates = 1000;
  p.summary.comparisons.push_back(test(2, 1000, rejections));
  p.global = p.summary.comparisons[0];
  p.closedForm = std::move(closedForm);
  return p;
}

// The shared curve for a target of 0.8: 33 misses it with 0.792 and 34 reaches it with 0.806. Both
// are marked as searched, and 34 has no closed form, so the empty cell is exercised too.
PowerCurve found() {
  PowerCurve c;
  c.points = {point(20, {20, 20}, 451, {0.452}), point(33, {33, 33}, 792, {0.79}, true),
              point(34, {34, 34}, 806, {}, true), point(40, {40, 40}, 875, {0.87})};
  c.answer = {CurveAnswerKind::Found, 34};
  return c;
}

TEST(CurveReport, TheCsvHasARowPerSizeAndComparison) {
  PowerCurve c = found();
  // A third group: its comparison, and the F test, which is not a row of its own.
  c.points[0].summary.comparisons.push_back(test(3, 1000, 500));
  c.points[0].summary.comparisons.push_back(test(0, 1000, 600));
  // Index 2 is the F test just added with group 0; its 0.6 must appear as potencia_global on both
  // rows of size 20.
  c.points[0].global = c.points[0].summary.comparisons[2];
  c.points[0].closedForm = {0.452, 0.5};
  c.points[0].closedFormGlobal = 0.61;
  c.points[0].groupSizes = {20, 20, 40};
  c.points[3].closedFormGlobal = 0.87;
  // The CSV keeps the doubles unrounded, hence 0.47400000000000003 for 0.451 + 0.023. Group sizes
  // are joined by semicolons so that they stay one field, and a missing closed form leaves its
  // field empty.
  const std::string csv = curveCsv(c);
  // The first nine columns as files had them before the sizes of every
  // group, the F test's closed form and the fits counted.
  EXPECT_EQ(csv,
            "tamano,grupo,replicas,potencia,error_estandar_mc,ic_inferior,ic_superior,potencia_analitica,"
            "potencia_global,tamanos,potencia_analitica_global,ajustes\r\n"
            "20,2,1000,0.451,0.0125,0.426,0.47400000000000003,0.452,0.6,20;20;40,0.61,996\r\n"
            "20,3,1000,0.5,0.0125,0.475,0.523,0.5,0.6,20;20;40,0.61,996\r\n"
            "33,2,1000,0.792,0.0125,0.767,0.8150000000000001,0.79,0.792,33;33,,996\r\n"
            "34,2,1000,0.806,0.0125,0.781,0.8290000000000001,,0.806,34;34,,996\r\n"
            "40,2,1000,0.875,0.0125,0.85,0.898,0.87,0.875,40;40,0.87,996\r\n");
}

TEST(CurveReport, TheAnswerLine) {
  PowerCurve c = found();
  EXPECT_EQ(curveAnswerLine(c, 0.8, u','),
            "Tamaño mínimo para una potencia de 0,8: 34 pacientes por grupo (potencia 0,806, IC 95 % "
            "0,781-0,829; con 33: 0,792)");
  EXPECT_EQ(curveAnswerLine(c, 0.8, u'.'),
            "Tamaño mínimo para una potencia de 0.8: 34 pacientes por grupo (potencia 0.806, IC 95 % "
            "0.781-0.829; con 33: 0.792)");
  // The smallest listed size already has 0.451 against a target of 0.4, so the size is just an
  // upper bound and the line must say "o menos".
  c.answer = {CurveAnswerKind::SmallestReaches, 20};
  EXPECT_EQ(curveAnswerLine(c, 0.4, u','),
            "Tamaño mínimo para una potencia de 0,4: 20 pacientes por grupo o menos: el menor tamaño de la lista "
            "ya la alcanza (potencia 0,451, IC 95 % 0,426-0,474)");
  // Here the size is the largest one, whose 0.875 falls short of 0.9. The line rounds to three
  // decimals, so the bound 0.85 reads 0,850.
  c.answer = {CurveAnswerKind::NoneReaches, 40};
  EXPECT_EQ(curveAnswerLine(c, 0.9, u','),
            "Ningún tamaño de la lista alcanza una potencia de 0,9: con 40 pacientes por grupo, el mayor, la "
            "potencia es 0,875 (IC 95 % 0,850-0,898)");
}

// A curve stopped before its answer names the finished sizes that reach the
// target and brackets the answer with them, and claims nothing more.
TEST(CurveReport, TheLineOfACurveStoppedBeforeItsAnswer) {
  struct Case {
    const char* name;
    std::vector<CurvePoint> points;
    double target;
    const char* line;
  };
  // The wording depends on the neighbours of the first size that reaches the target. Between 60
  // and 80 the minimum is only bracketed; 33 and 34 are consecutive, so it is 34 exactly; with no
  // smaller size finished it is "o menos". The groups of 20 and 40 also bring in the first-group
  // wording, and a curve without points gives an empty line.
  const Case cases[] = {
      {"two reach, bracketed",
       {point(40, {40, 40}, 451, {}), point(60, {60, 60}, 712, {}), point(80, {80, 80}, 911, {}),
        point(100, {100, 100}, 963, {})},
       0.8,
       "Búsqueda detenida antes de la respuesta: alcanzan la potencia objetivo de 0,8 los tamaños 80 (0,911) y "
       "100 (0,963); el tamaño mínimo está entre 60 (0,712) y 80 pacientes por grupo"},
      {"next sizes",
       {point(33, {33, 33}, 792, {}), point(34, {34, 34}, 806, {})},
       0.8,
       "Búsqueda detenida antes de la respuesta: alcanza la potencia objetivo de 0,8 el tamaño 34 (0,806); con 33 "
       "(0,792) no la alcanza: el tamaño mínimo es 34 pacientes por grupo"},
      {"the smallest reaches",
       {point(20, {20, 40}, 851, {})},
       0.8,
       "Búsqueda detenida antes de la respuesta: alcanza la potencia objetivo de 0,8 el tamaño 20 (0,851); el "
       "tamaño mínimo es 20 pacientes en el primer grupo o menos"},
      {"none reaches yet",
       {point(20, {20, 20}, 451, {}), point(30, {30, 30}, 602, {})},
       0.8,
       "Búsqueda detenida antes de la respuesta: ninguno de los tamaños terminados alcanza la potencia objetivo "
       "de 0,8 (con 30 pacientes por grupo, el mayor, 0,602); el tamaño mínimo, si lo hay, es mayor que 30"},
      {"nothing finished", {}, 0.8, ""},
  };
  for (const Case& k : cases) {
    // The answer is left as constructed, so the line has to come from the points and the target
    // alone.
    PowerCurve c;
    c.points = k.points;
    EXPECT_EQ(curveAnswerLine(c, k.target, u','), k.line) << k.name;
    // "Ningún" opens the line of a completed curve that no size satisfies, a claim a stopped curve
    // cannot make. The lower-case "ninguno" of the unfinished case does not match.
    EXPECT_EQ(curveAnswerLine(c, k.target, u',').find("Ningún"), std::string::npos) << k.name;
  }
}

TEST(CurveReport, TheAnswerLineOfUnequalGroups) {
  // Unequal groups: the first group's count, and every group's.
  PowerCurve u = found();
  // Index 2 is the point of size 34, the one the answer names.
  u.points[2].groupSizes = {34, 51};
  EXPECT_NE(curveAnswerLine(u, 0.8, u',').find("34 pacientes en el primer grupo (34 y 51) (potencia 0,806"),
            std::string::npos);
}

TEST(CurveReport, TheTableMarksTheSizesTheSearchAdded) {
  const std::string table = curveTable(found(), u',');
  // The expected text runs to the line end to cover the last column, where the absent global
  // closed form shows as a dash.
  EXPECT_NE(table.find("    33*      2      1000      996     0,792  0,0125    0,767-0,815      0,790   0,792"
                       "                 -\n"),
            std::string::npos)
      << table;
  // Size 34 has no closed form, so a dash stands before its global power of 0,806.
  EXPECT_NE(table.find("    34*      2      1000      996     0,806  0,0125    0,781-0,829          -   0,806"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("(*) tamaño añadido por la búsqueda"), std::string::npos);
}

}  // namespace
}  // namespace simensayo
