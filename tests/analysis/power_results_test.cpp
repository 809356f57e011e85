/*
 * Follows power results from the fit to the printed figures. Fits become rows, rows become CSV
 * text, and the reader turns that text back into rows or throws a ResultsFileError that says what
 * is wrong. An accumulator then condenses rows into power, bias, spread and coverage, which are
 * compared as a table and as CSV. Rows of one study must agree on the true difference and on the
 * analysis, and older files with fewer columns get defaults for what they lack. Small rows with
 * figures worked out by hand stand in for fits where the arithmetic is checked.
 */
#include "analysis/power_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "analysis/power_summary.h"
#include "analysis/power_summary_csv.h"
#include "analysis/replicate_collector.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

// Adds no line ends of its own: the header line and the row lines each bring theirs.
std::string csvOf(const std::vector<PowerResultRow>& rows) {
  std::string text = powerResultsHeaderLine();
  for (const PowerResultRow& r : rows) text += powerResultLine(r);
  return text;
}

// Gives the rows of the fixture's fits followed by two rows of a fit that failed, so one file
// holds both filled and empty number fields. The round-trip test relies on this order: it edits
// row 0 and looks for the failed rows as replicate 2.
std::vector<PowerResultRow> fixtureRows() {
  std::vector<PowerResultRow> rows;
  const std::vector<double> times = {0, 1, 3, 6, 9, 12};
  // One true difference per comparison with group 1: 0.5 for group 2 and 1 for group 3.
  const double truth[] = {0.5, 1};
  std::ifstream in(testing::analysisFixture("dropouts3.txt"), std::ios::binary);
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    for (const auto& row : powerResultRows(r, analyseReplicate(d, 3, AnalysisModel::RandomSlopes, DfRule::Classical),
                                           AnalysisChoice{}, truth))
      rows.push_back(row);
  });
  // A replicate without patients cannot be fitted, but it still yields one row per comparison,
  // with its group, its truth and the reason for the failure.
  AnalysisFit failed = analyseReplicate(ReplicateData{}, 3, AnalysisModel::RandomSlopes, DfRule::Classical);
  for (const auto& row : powerResultRows(2, failed, AnalysisChoice{}, truth)) rows.push_back(row);
  return rows;
}

// An empty number field reads back as NaN, which is not equal to itself, so a plain EXPECT_EQ
// would fail on rows that did round-trip.
void expectSameNumber(double x, double y) {
  if (std::isnan(x)) EXPECT_TRUE(std::isnan(y));
  else EXPECT_EQ(x, y);  // every digit of every double
}

TEST(PowerResults, RowsRoundTripThroughTheFileWithTheirTruthAndReason) {
  std::vector<PowerResultRow> rows = fixtureRows();
  ASSERT_EQ(rows.size(), 4u);
  // Set by hand so that the text also holds the word for a fit that is not identifiable and a
  // reason that needs quoting. In the file the reason stands between quotes and its inner quotes
  // are doubled.
  rows[0].status = FitStatus::NotIdentifiable;
  rows[0].reason = "2 visitas por paciente, \"intercept\" y pendiente";  // a comma and quotes
  const std::string text = csvOf(rows);
  // The + 1 keeps the line feed in the compared piece, so the header's line end is checked along
  // with its columns.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,"
            "logverosimilitud_reml,diferencia_real,motivo,analisis,grados_libertad,covarianza,robustos,"
            "visita_principal\r\n");
  // A fit without estimates leaves its number fields empty and says why;
  // the slopes model has no structure and compares no visit.
  EXPECT_NE(text.find("\r\n2,2,,,,,,,no,,0.5,el grupo 1 no tiene datos,pendientes,clasicos,,no,\r\n"
                      "2,3,,,,,,,no,,1,el grupo 1 no tiene datos,pendientes,clasicos,,no,\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(",no_identificable,"), std::string::npos);
  EXPECT_NE(text.find(",\"2 visitas por paciente, \"\"intercept\"\" y pendiente\",pendientes,clasicos,,no,\r\n"),
            std::string::npos)
      << text;
  std::istringstream in(text);
  const std::vector<PowerResultRow> back = readPowerResults(in);
  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const PowerResultRow &a = rows[i], &b = back[i];
    EXPECT_EQ(a.replicate, b.replicate);
    EXPECT_EQ(a.group, b.group);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.reason, b.reason);
    // The first entry alone names std::pair: it fixes the element type of the list, and the others
    // can then be bare braces.
    for (auto [x, y] : {std::pair{a.estimate, b.estimate},
                        {a.standardError, b.standardError},
                        {a.df, b.df},
                        {a.t, b.t},
                        {a.p, b.p},
                        {a.pGlobal, b.pGlobal},
                        {a.logLikelihoodReml, b.logLikelihoodReml},
                        {a.trueDifference, b.trueDifference}})
      expectSameNumber(x, y);
  }
  EXPECT_EQ(rows[0].pGlobal, rows[1].pGlobal);  // one F test per replicate

  // Every model, rule and structure (of a model that takes one), robust
  // or not, and the primary visit read back as written.
  for (const AnalysisModelEntry& m : analysisModels())
    for (const DfRuleEntry& r : dfRules())
      for (const CovarianceStructureEntry& c : covarianceStructures())
        for (bool robust : {false, true}) {
          // A model without a structure writes an empty covarianza field, which reads back as
          // Unstructured. With another structure in the row the comparison below would fail, so
          // such a model runs with that one value.
          if (!m.takesStructure && c.structure != CovarianceStructure::Unstructured) continue;
          for (PowerResultRow& row : rows) {
            row.analysis = {m.model, r.rule, robust, c.structure};
            // 0 stands for no primary visit. It is written as an empty field, not as the digit 0,
            // which the reader refuses.
            row.primaryVisit = m.takesStructure ? 4 : 0;
          }
          std::istringstream again(csvOf(rows));
          for (const PowerResultRow& row : readPowerResults(again)) {
            EXPECT_TRUE(row.analysis == rows[0].analysis) << csvOf(rows);
            EXPECT_EQ(row.primaryVisit, rows[0].primaryVisit);
          }
        }
  // After the loops the rows still hold the last combination: the last model, Kenward-Roger,
  // Toeplitz, robust errors and visit 4. The check therefore depends on the order of the three
  // tables.
  EXPECT_NE(csvOf(rows).find(std::string(",") + analysisModels().back().word + ",kenward_roger,toeplitz,si,4\r\n"),
            std::string::npos);
}

// Fits each replicate of the fixture both ways, through the call that names the slopes model and
// through the one that leaves the analysis out, and expects the same rows. It then checks how the
// MMRM's fit is laid out in rows.
TEST(PowerResults, RowsOfAnAnalysisFitAreThoseOfTheSlopesFitInItsOwnForm) {
  const std::vector<double> times = {0, 1, 3, 6, 9, 12};
  const double truth[] = {0.5, 1};
  std::ifstream in(testing::analysisFixture("dropouts3.txt"), std::ios::binary);
  int replicates = 0;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    ++replicates;
    const std::vector<PowerResultRow> slopes = powerResultRows(
        r, analyseReplicate(d, 3, AnalysisModel::RandomSlopes, DfRule::Classical), AnalysisChoice{}, truth);
    const std::vector<PowerResultRow> general = powerResultRows(r, analyseReplicate(d, 3), AnalysisChoice{}, truth);
    ASSERT_EQ(general.size(), slopes.size());
    // Comparing the written lines covers the columns in one go and lets missing numbers agree,
    // since both sides write them as empty fields. Comparing the doubles would fail on NaN.
    for (size_t i = 0; i < slopes.size(); ++i) EXPECT_EQ(powerResultLine(general[i]), powerResultLine(slopes[i]));
    // The MMRM's rows: its last visit's comparisons, its F test, its words.
    const AnalysisChoice mmrm{AnalysisModel::Mmrm, DfRule::KenwardRoger};
    const AnalysisFit fit = analyseReplicate(d, 3, mmrm);
    const std::vector<PowerResultRow> rows = powerResultRows(r, fit, mmrm, truth);
    ASSERT_EQ(rows.size(), 2u);
    // The same number, or both none (a fit without estimates).
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (size_t i = 0; i < rows.size(); ++i) {
      // Group 1 is the reference, so comparison 0 belongs to group 2 and comparison 1 to group 3.
      // The same index picks the true difference.
      EXPECT_EQ(rows[i].group, static_cast<int>(i) + 2);
      EXPECT_TRUE(same(rows[i].estimate, fit.comparisons[i].estimate));
      EXPECT_TRUE(same(rows[i].df, fit.comparisons[i].df));
      // The F test belongs to the whole fit, so its p is repeated in both rows.
      EXPECT_TRUE(same(rows[i].pGlobal, fit.global.p));
      EXPECT_EQ(rows[i].status, fit.status);
      EXPECT_EQ(rows[i].trueDifference, truth[i]);
      EXPECT_TRUE(rows[i].analysis == mmrm);
    }
  });
  // The checks above run inside the callback. If the fixture gave no replicate they would not run
  // at all, and the test would pass without having compared anything.
  EXPECT_GT(replicates, 0);
}

// Ten columns, up to the REML log-likelihood. The missing truth reads as NaN rather than 0, which
// would be a real value: no difference between the groups.
TEST(PowerResults, FilesOfBeforeTheTruthStillRead) {
  std::istringstream old(std::string(kPowerResultsHeaderWithoutTruth) +
                         "\r\n1,2,0.5,0.1,10,5,0.01,0.01,frontera,-3\r\n2,2,,,,,,,no,\r\n");
  PowerResultsReader reader(old, "viejo.csv");
  PowerResultRow row;
  ASSERT_TRUE(reader.next(row));
  EXPECT_FALSE(reader.hasTruth());
  EXPECT_EQ(row.status, FitStatus::Boundary);
  EXPECT_TRUE(std::isnan(row.trueDifference));
  ASSERT_TRUE(reader.next(row));
  EXPECT_EQ(row.status, FitStatus::NotConverged);
  EXPECT_FALSE(reader.next(row));
  EXPECT_EQ(reader.rows(), 2);
  // Two rows but one comparison: both are of group 2, in replicates 1 and 2.
  EXPECT_EQ(reader.comparisons(), 1);
}

// Fourteen columns, which end with the model and the rule of the degrees of freedom. What comes
// later takes its default: unstructured covariance, no robust errors and no primary visit.
TEST(PowerResults, FilesOfBeforeTheStructureAreOfTheUnstructuredCovarianceWithoutRobustErrors) {
  std::istringstream old(std::string(kPowerResultsHeaderWithoutStructure) +
                         "\r\n1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,kenward_roger\r\n");
  PowerResultsReader reader(old, "r.csv");
  PowerResultRow row;
  ASSERT_TRUE(reader.next(row));
  EXPECT_TRUE(reader.hasAnalysis());
  EXPECT_FALSE(reader.hasStructure());
  EXPECT_TRUE(row.analysis == (AnalysisChoice{AnalysisModel::Mmrm, DfRule::KenwardRoger}));
  EXPECT_EQ(row.primaryVisit, 0);
}

// Twelve columns, which end with the truth and the reason. Without the analysis columns a row gets
// the default AnalysisChoice, which is the slopes model with classical degrees of freedom.
TEST(PowerResults, FilesOfBeforeTheAnalysisAreOfTheSlopesModel) {
  std::istringstream old(std::string(kPowerResultsHeaderWithoutAnalysis) +
                         "\r\n1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n");
  PowerResultsReader reader(old, "r.csv");
  PowerResultRow row;
  ASSERT_TRUE(reader.next(row));
  EXPECT_TRUE(reader.hasTruth());
  EXPECT_FALSE(reader.hasAnalysis());
  EXPECT_EQ(row.trueDifference, 0.5);
  EXPECT_TRUE(row.analysis == AnalysisChoice{});
}

TEST(PowerResults, RowsThatNoFitMakesAreRefusedNamingTheFileAndLine) {
  // The checks of every field, in files of twelve columns (they still read).
  const std::string header = std::string(kPowerResultsHeaderWithoutAnalysis) + "\r\n";
  const std::string ok2 = "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n";
  // The message is a fragment that the error's text must contain, so a case can pin down the file,
  // the line and the wording, or just the part that matters to it.
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", "el fichero de resultados r.csv está vacío"},
      {"replica,grupo\r\n", "r.csv, línea 1: la cabecera debe ser"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,ok\r\n", "r.csv, línea 2: tiene 9 campos y no 12"},
      {header + ok2 + "x,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n",
       "r.csv, línea 3: 'x' no es un número entero en replica"},
      {header + "1,2,0;5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "'0;5' no es un número en estimacion"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,bien,-3,0.5,\r\n",
       "convergencia debe ser ok, frontera, no o no_identificable"},
      {header + "1,2,0.5,0.1,10,5,-1,0.01,ok,-3,0.5,\r\n", "línea 2: p = -1 no es una probabilidad"},
      {header + "1,2,0.5,0.1,10,5,7,0.01,ok,-3,0.5,\r\n", "p = 7 no es una probabilidad"},
      {header + "1,2,0.5,0.1,10,5,0.01,1.5,ok,-3,0.5,\r\n", "p_global = 1.5 no es una probabilidad"},
      {header + "1,2,0.5,-0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "error_estandar = -0.1 es negativo"},
      {header + "1,2,nan,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "'nan' no es un número finito en estimacion"},
      {header + "1,2,inf,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "'inf' no es un número finito en estimacion"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,-inf,\r\n", "'-inf' no es un número finito en diferencia_real"},
      {header + ok2 + "2,2,0.5,0.1,0,5,0.01,0.01,ok,-3,0.5,\r\n",
       "r.csv, línea 3: gl = 0 no son grados de libertad de una prueba"},
      {header + "1,2,0.5,0.1,-4.5,5,0.2,0.2,ok,-3,0.5,\r\n", "línea 2: gl = -4.5 no son grados de libertad"},
      {header + "0,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "la réplica 0 no existe"},
      {header + "-3,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "la réplica -3 no existe"},
      {header + "1,999,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n",
       "grupo 999 no es una comparación del modelo: grupo va de 2 a 5"},
      {header + "1,1,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n", "grupo 1 no es una comparación"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\"sin cerrar\r\n", "unas comillas no se cierran"},
      // A replicate without all the comparisons of the first one.
      {header + ok2 + "1,3,0.5,0.1,10,5,0.01,0.01,ok,-3,1,\r\n" + "2,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n",
       "r.csv, línea 4: a la réplica 2 le falta la fila del grupo 3"},
      {header + ok2 + "1,3,0.5,0.1,10,5,0.01,0.01,ok,-3,1,\r\n" + "2,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n" +
           "3,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n",
       "r.csv, línea 4: a la réplica 2 le falta la fila del grupo 3"},
      {header + ok2 + "2,3,0.5,0.1,10,5,0.01,0.01,ok,-3,1,\r\n",
       "línea 3: a la réplica 2 le falta la fila del grupo 2"},
      {header + ok2 + "1,4,0.5,0.1,10,5,0.01,0.01,ok,-3,1,\r\n",
       "línea 3: a la réplica 1 le falta la fila del grupo 3"},
      {header + ok2 + "2,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,\r\n2,3,0.5,0.1,10,5,0.01,0.01,ok,-3,1,\r\n",
       "línea 4: la réplica 2 tiene la fila del grupo 3 y las anteriores solo 2 grupos"},
      // Files of fourteen columns: two more, each of its words.
      {std::string(kPowerResultsHeaderWithoutStructure) + "\r\n" + ok2, "r.csv, línea 2: tiene 12 campos y no 14"},
      {std::string(kPowerResultsHeaderWithoutStructure) +
           "\r\n1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,lineal,clasicos\r\n",
       "analisis debe ser pendientes, mmrm o mmrm_ajustado, no 'lineal'"},
      {std::string(kPowerResultsHeaderWithoutStructure) + "\r\n1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,KR\r\n",
       "grados_libertad debe ser clasicos, satterthwaite o kenward_roger, no 'KR'"},
      // Files of seventeen: the structure of a model that takes one (none
      // for the others), robust or not, the primary visit.
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,clasicos\r\n",
       "r.csv, línea 2: tiene 14 campos y no 17"},
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,clasicos,ar2,no,4\r\n",
       "covarianza debe ser no_estructurada, simetria_compuesta, simetria_compuesta_heterogenea, ar1, "
       "ar1_heterogenea o toeplitz en el análisis mmrm, no 'ar2'"},
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,clasicos,,no,4\r\n",
       "covarianza debe ser no_estructurada"},
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,pendientes,clasicos,ar1,no,\r\n",
       "covarianza debe estar vacía en el análisis pendientes"},
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,clasicos,ar1,sí,4\r\n",
       "robustos debe ser si o no, no 'sí'"},
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,clasicos,ar1,no,0\r\n",
       "visita_principal = 0 no es una visita"},
      {powerResultsHeaderLine() + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3,0.5,,mmrm,clasicos,ar1,no,V4\r\n",
       "'V4' no es un número entero en visita_principal"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    try {
      readPowerResults(in, "r.csv");
      // Reached when the reader took the text without throwing. An exception of another type is
      // not caught below, so it fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ResultsFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\n  wanted: " << c.message;
    }
  }
  // A fit without degrees of freedom made no test, and says so with no p.
  std::istringstream lf(std::string(kPowerResultsHeader) +
                        "\n1,2,0.5,0.1,10,5,0.01,0.01,frontera,-3,0.5,,mmrm,clasicos,ar1,no,3\n"
                        "2,2,0.5,0.1,0,5,,,no_identificable,-3,0.5,,mmrm,clasicos,ar1,no,3\n");
  // This text has bare line feeds and the cases above have CRLF: the reader takes both.
  const auto rows = readPowerResults(lf);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].status, FitStatus::Boundary);
  // Zero degrees of freedom pass here because both p fields are empty. The same 0 next to p = 0.01
  // is refused in the cases above, since a p would mean that a test was made.
  EXPECT_EQ(rows[1].df, 0);
}

// Builds a row whose t agrees with its estimate and error, with 50 degrees of freedom and the same
// p for the comparison and the F test. By default it carries no truth (NaN), so that the summary
// takes the one it is given, and its analysis is the default choice.
PowerResultRow row(long replicate, int group, double estimate, double se, double p,
                   FitStatus status = FitStatus::Converged, double truth = NAN) {
  return {replicate, group, estimate, se, 50, estimate / se, p, p, status, -100, truth, "", {}};
}

TEST(PowerSummary, CountsPowerBiasAndCoverage) {
  // True difference 1: estimates 0.5, 1, 1.5, 3 with standard error 0.5.
  std::vector<PowerResultRow> rows = {
      row(1, 2, 0.5, 0.5, 0.3), row(2, 2, 1.0, 0.5, 0.04), row(3, 2, 1.5, 0.5, 0.01, FitStatus::Boundary),
      row(4, 2, 3.0, 0.5, 0.0001, FitStatus::NotIdentifiable), row(5, 2, NAN, NAN, NAN, FitStatus::NotConverged)};
  const double truth[] = {1.0};
  // The fifth row has no numbers and drops out of the test count but not out of the replicates,
  // which makes 4 tested of 5.
  const PowerSummary s = summarizePower(rows, 0.05, truth);
  ASSERT_EQ(s.comparisons.size(), 1u);
  const ComparisonSummary& c = s.comparisons[0];
  EXPECT_EQ(s.replicates, 5);
  EXPECT_EQ(c.replicates, 5);
  EXPECT_EQ(c.boundary, 1);
  EXPECT_EQ(c.notIdentifiable, 1);
  EXPECT_EQ(c.notConverged, 1);
  // A fit that cannot identify its variance components still tests.
  EXPECT_EQ(c.tested, 4);
  // At level 0.05 the p values 0.04, 0.01 and 0.0001 reject and 0.3 does not: 3 of 4 tested fits,
  // a power of 0.75. The denominator is the tested fits, not the 5 replicates.
  EXPECT_EQ(c.rejections, 3);
  EXPECT_DOUBLE_EQ(c.power, 0.75);
  EXPECT_DOUBLE_EQ(c.monteCarloSe, std::sqrt(0.75 * 0.25 / 4));
  EXPECT_LT(c.powerLow, 0.75);
  EXPECT_GT(c.powerHigh, 0.75);
  EXPECT_LE(c.powerHigh, 1.0);
  // (0.5 + 1 + 1.5 + 3) / 4 = 1.5, which is 0.5 above the true difference of 1. The spread below
  // is taken around this mean, not around the truth, and divides by n - 1 = 3.
  EXPECT_DOUBLE_EQ(c.meanEstimate, 1.5);
  EXPECT_DOUBLE_EQ(c.bias, 0.5);
  EXPECT_NEAR(c.sdEstimates, std::sqrt((1 + 0.25 + 0 + 2.25) / 3), 1e-15);
  EXPECT_DOUBLE_EQ(c.meanStandardError, 0.5);
  // |est - 1| / 0.5 = 1, 0, 1, 4: the last is outside t(50)'s 95 % interval.
  EXPECT_DOUBLE_EQ(c.coverage, 0.75);
  const std::string table = formatPowerSummary(s);
  EXPECT_NE(table.find("\najustes no identificables                        1\n"), std::string::npos) << table;
  EXPECT_NE(table.find("0.7500"), std::string::npos) << table;
}

TEST(PowerSummary, EveryFigureHasOneDenominator) {
  // A fit with estimates but no df and no p (no test made), and one with a
  // p but no standard error: neither counts in any figure, so the power,
  // the mean, the spread, the mean SE and the coverage are of the same two
  // fits.
  std::vector<PowerResultRow> rows = {row(1, 2, 0.5, 0.5, 0.3), row(2, 2, 1.5, 0.5, 0.01),
                                      row(3, 2, 9.0, 0.5, NAN, FitStatus::NotIdentifiable),
                                      row(4, 2, 7.0, NAN, 0.02, FitStatus::Boundary)};
  // Zero degrees of freedom and a NaN p together are how a row says that no test was made.
  rows[2].df = 0;
  const double truth[] = {1.0};
  // Copied by value, because the summary is a temporary that ends with this statement and a
  // reference into its comparisons would dangle.
  const ComparisonSummary c = summarizePower(rows, 0.05, truth).comparisons[0];
  EXPECT_EQ(c.replicates, 4);
  EXPECT_EQ(c.tested, 2);
  EXPECT_DOUBLE_EQ(c.power, 0.5);
  // (0.5 + 1.5) / 2 = 1. Had the estimates 9 and 7 of the other two fits been let in, the mean
  // would be 4.5.
  EXPECT_DOUBLE_EQ(c.meanEstimate, 1.0);
  EXPECT_DOUBLE_EQ(c.sdEstimates, std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(c.meanStandardError, 0.5);
  EXPECT_DOUBLE_EQ(c.coverage, 1.0);
}

// Wilson's bounds stay within 0 and 1 and keep some width even when no fit or every fit rejects.
// For 0 of 5 the upper bound is z^2 / (n + z^2) = 3.8415 / 8.8415 = 0.4345.
TEST(PowerSummary, WilsonsIntervalIsRsAndHoldsItsEstimate) {
  // Rejections of fits; R's prop.test(x, n, correct = FALSE)$conf.int.
  const struct {
    int rejections, fits;
    double low, high;
  } cases[] = {
      {3, 4, 0.300641842582402, 0.954412739190299},
      {0, 5, 0, 0.434482464783175},
      {5, 5, 0.565517535216825, 1},
      {41, 195, 0.158939518278322, 0.27276853360286},
  };
  for (const auto& k : cases) {
    std::vector<PowerResultRow> rows;
    // The first k.rejections rows get p = 0.01 and the rest 0.5, on either side of the level 0.05,
    // so the number of rejections is exactly the one wanted.
    for (int i = 1; i <= k.fits; ++i) rows.push_back(row(i, 2, 1.0, 0.5, i <= k.rejections ? 0.01 : 0.5));
    const ComparisonSummary c = summarizePower(rows, 0.05, {}).comparisons[0];
    EXPECT_NEAR(c.powerLow, k.low, 1e-12) << k.rejections << "/" << k.fits;
    EXPECT_NEAR(c.powerHigh, k.high, 1e-12) << k.rejections << "/" << k.fits;
    // At 0 and 1 the bound is the estimate, exactly.
    if (k.rejections == 0) {
      EXPECT_EQ(c.powerLow, 0.0);
    }
    if (k.rejections == k.fits) {
      EXPECT_EQ(c.powerHigh, 1.0);
    }
  }
}

TEST(PowerSummary, TheRowsCarryTheirTruth) {
  // No truth given: the rows' own.
  PowerSummaryAccumulator a(0.05);
  a.add(row(1, 2, 0.5, 0.5, 0.3, FitStatus::Converged, 1.0));
  a.add(row(2, 2, 1.5, 0.5, 0.3, FitStatus::Converged, 1.0));
  // The estimates 0.5 and 1.5 average 1, the truth in the rows. Both lie one standard error from
  // it, well inside the interval, so the coverage is 1.
  EXPECT_DOUBLE_EQ(a.summary().comparisons[0].bias, 0.0);
  EXPECT_DOUBLE_EQ(a.summary().comparisons[0].coverage, 1.0);
  // Another design's row is refused.
  try {
    // The first row of a group fixes its true difference. A row with another value comes from
    // another design, and averaging its estimate with the rest would give a bias that belongs to
    // neither.
    a.add(row(3, 2, 1.5, 0.5, 0.3, FitStatus::Converged, 2.0));
    ADD_FAILURE();
  } catch (const ResultsFileError& e) {
    EXPECT_STREQ(e.what(),
                 "la diferencia real del grupo 2 es 2 y en las filas anteriores 1: no son réplicas del mismo diseño");
  }
  // Rows without a truth take the one given for them.
  PowerSummaryAccumulator old(0.05, {1.0});
  old.add(row(1, 2, 0.5, 0.5, 0.3));
  EXPECT_DOUBLE_EQ(old.summary().comparisons[0].trueDifference, 1.0);
  // The single estimate 0.5 minus the given truth 1.
  EXPECT_DOUBLE_EQ(old.summary().comparisons[0].bias, -0.5);
}

// Replicates count from 1, so the gap before the first one seen is reported too. Nothing is
// reported beyond the highest one seen, here 12, since the rows cannot tell how many were planned.
TEST(PowerSummary, MissingReplicatesAreNamedAsRanges) {
  PowerSummaryAccumulator a(0.05);
  for (long r : {3L, 4L, 5L, 9L, 12L, 11L}) a.add(row(r, 2, 1, 1, 0.5));
  using Ranges = std::vector<std::pair<long, long>>;
  // The parentheses keep the commas inside Ranges{...} from splitting the macro's arguments.
  EXPECT_EQ(a.missingReplicates(), (Ranges{{1, 2}, {6, 8}, {10, 10}}));
  a.add(row(10, 2, 1, 1, 0.5));
  // A second row for the same replicate and group would count that fit twice, as happens when
  // shards overlap, so it is refused. The ranges checked below show that the refused rows changed
  // nothing.
  EXPECT_THROW(a.add(row(11, 2, 1, 1, 0.5)), ResultsFileError);  // given twice
  EXPECT_THROW(a.add(row(4, 2, 1, 1, 0.5)), ResultsFileError);
  EXPECT_EQ(a.missingReplicates(), (Ranges{{1, 2}, {6, 8}}));
}

TEST(PowerSummary, ShardsInAnyOrderGiveTheWholeStudysFiguresExactly) {
  // Estimates whose plain sum depends on the order of its terms.
  std::vector<PowerResultRow> whole;
  for (long r = 1; r <= 60; ++r)
    for (int g = 2; g <= 3; ++g) {
      // Every third replicate has an estimate near 1e15, positive for odd r and negative for even
      // r, so the large parts cancel over the 60 replicates. Neighbouring doubles at that size are
      // 0.125 apart, so a plain running sum would round the small terms differently in each order.
      const double e = (r % 3 == 0 ? 1e15 : 0.1) * (r % 2 ? 1 : -1) + 0.0123456789 * ((r * 7 + g) % 11);
      whole.push_back({r,
                       g,
                       e,
                       0.1 + 0.001 * r,
                       40,
                       e / 0.1,
                       r % 3 == 0 ? 0.2 : 0.01,
                       0.03 * (r % 4),
                       r % 9 == 0 ? FitStatus::Boundary : FitStatus::Converged,
                       -50.0 - r,
                       0.1 * g,
                       "",
                       {}});
    }
  // No truth is given, so it comes from the rows: 0.1 * g, the same in all replicates of a group,
  // as the accumulator demands.
  const PowerSummary expected = summarizePower(whole, 0.05, {});
  std::mt19937 shuffle(7);
  for (int k = 0; k < 5; ++k) {
    std::vector<PowerResultRow> rows = whole;
    std::shuffle(rows.begin(), rows.end(), shuffle);
    const PowerSummary s = summarizePower(rows, 0.05, {});
    ASSERT_EQ(s.comparisons.size(), expected.comparisons.size());
    for (size_t i = 0; i < s.comparisons.size(); ++i) {
      const ComparisonSummary &a = s.comparisons[i], &b = expected.comparisons[i];
      // Compared to the last digit. A tolerance would hide the dependence on order that these
      // estimates are made to bring out.
      for (auto [x, y] : {std::pair{a.meanEstimate, b.meanEstimate},
                          {a.sdEstimates, b.sdEstimates},
                          {a.meanStandardError, b.meanStandardError},
                          {a.power, b.power},
                          {a.coverage, b.coverage}})
        expectSameNumber(x, y);
    }
    EXPECT_EQ(formatPowerSummary(s), formatPowerSummary(expected));
  }
  // Through the files, shards 41-60, 1-17 and 18-40.
  PowerSummaryAccumulator merged(0.05);
  // The last shard comes first, so a file need not start at replicate 1 and the merge cannot count
  // on rising numbers.
  for (auto [from, to] : {std::pair{41, 60}, {1, 17}, {18, 40}}) {
    // A replicate takes two consecutive rows, so replicates from to to are the elements from (from
    // - 1) * 2 up to, but not including, to * 2: 18 to 40 are elements 34 to 79.
    std::istringstream in(csvOf({whole.begin() + (from - 1) * 2, whole.begin() + to * 2}));
    for (const auto& r : readPowerResults(in)) merged.add(r);
  }
  EXPECT_EQ(formatPowerSummary(merged.summary()), formatPowerSummary(expected));
  EXPECT_NE(formatPowerSummary(expected).find("F pendientes"), std::string::npos);
}

TEST(PowerSummary, TheTableTakesTheDecimalSeparatorAndTheLevelsDigits) {
  PowerSummary s =
      summarizePower(std::vector<PowerResultRow>{row(1, 2, 0.5, 0.5, 0.3, FitStatus::Converged, 1.0)}, 0.999999999, {});
  const std::string point = formatPowerSummary(s), comma = formatPowerSummary(s, ',');
  // The level keeps its nine digits. Rounded to the four decimals of the other figures it would
  // read as 1.
  EXPECT_EQ(point.substr(0, point.find('\n')), "Potencia del diseño: 1 réplicas, nivel 0.999999999");
  EXPECT_EQ(comma.substr(0, comma.find('\n')), "Potencia del diseño: 1 réplicas, nivel 0,999999999");
  EXPECT_NE(comma.find("1,0000"), std::string::npos) << comma;
  EXPECT_NE(comma.find("-0,5"), std::string::npos) << comma;
  // p = 0.3 is below this level, so the one fit rejects and the power is 1. Wilson's lower bound
  // is then 1 / (1 + 3.8415) = 0.2065: the interval stays at 95 % whatever the level of the test.
  EXPECT_NE(comma.find("\nIC 95 % de la potencia, inferior            0,2065\n"), std::string::npos) << comma;
  EXPECT_NE(point.find("\nIC 95 % de la potencia, inferior            0.2065\n"), std::string::npos) << point;
  // The flag is set on the finished summary, not derived from the rows. For the slopes analysis it
  // adds a note to the table and leaves the figures alone.
  s.shiftModel = true;
  EXPECT_NE(formatPowerSummary(s).find("la prueba de las pendientes no prueba su efecto del tratamiento"),
            std::string::npos);
}

// Wilson's interval of 0 or 1 success in 1 trial: 1 - z^2 / (1 + z^2) to 1,
// z = 1.959963984540054 (worked out apart, in Python).
TEST(PowerSummary, TheCsvFormHasTheTablesFiguresWithEveryDigit) {
  // Replicate 1 has numbers and replicate 2 failed, so the figures below rest on one fit while
  // replicas says 2. With one fit there is no spread, and de stays empty. Group 2 lies 0.5 / 0.5 =
  // 1 standard error from its truth and is covered. Group 3 lies 1.25 / 0.5 = 2.5 away, beyond the
  // 2.01 of t(50), and is not.
  const std::vector<PowerResultRow> rows = {
      row(1, 2, 0.5, 0.5, 0.3, FitStatus::Converged, 1.0), row(1, 3, 0.75, 0.5, 0.01, FitStatus::Converged, 2.0),
      row(2, 2, NAN, NAN, NAN, FitStatus::NotConverged, 1.0), row(2, 3, NAN, NAN, NAN, FitStatus::NotConverged, 2.0)};
  const std::string csv = powerSummaryCsv(summarizePower(rows, 0.05, {}));
  EXPECT_EQ(csv,
            "comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,ic_superior,"
            "diferencia_real,media,sesgo,de,media_ee,cobertura,analisis,grados_libertad\r\n"
            "grupo 2 - 1,2,0,1,0,0,0,0.7934506856227626,1,0.5,-0.5,,0.5,1,pendientes,clasicos\r\n"
            "grupo 3 - 1,2,0,1,1,0,0.20654931437723745,1,2,0.75,-1.25,,0.5,0,pendientes,clasicos\r\n"
            "F pendientes,2,0,1,0,0,0,0.7934506856227626,,,,,,,pendientes,clasicos\r\n");
}

// The summary names the analysis of its rows, heads the MMRM's F test and
// truth as its own, and takes rows of one analysis only.
TEST(PowerSummary, TheSummaryIsOfOneAnalysisAndNamesIt) {
  const AnalysisChoice mmrm{AnalysisModel::Mmrm, DfRule::Satterthwaite};
  std::vector<PowerResultRow> rows = {row(1, 2, 0.5, 0.5, 0.3, FitStatus::Converged, 1.0),
                                      row(1, 3, 0.75, 0.5, 0.01, FitStatus::Converged, 2.0)};
  // The helper makes rows of the default analysis, so they are marked here before the summary sees
  // them.
  for (PowerResultRow& r : rows) r.analysis = mmrm;
  PowerSummary s = summarizePower(rows, 0.05, {});
  s.shiftModel = true;  // the MMRM tests formula 3's shift: no note
  const std::string table = formatPowerSummary(s);
  EXPECT_NE(table.find("\nAnálisis: MMRM (visita categórica, covarianza no estructurada); grados de libertad: "
                       "Satterthwaite\n"),
            std::string::npos)
      << table;
  // The slopes model's word must be missing from the whole table, which rules out both its F
  // heading and its note, although shiftModel is set.
  EXPECT_EQ(table.find("pendientes"), std::string::npos) << table;
  EXPECT_NE(table.find("\ndiferencia real (última visita)                  1               2                -\n"),
            std::string::npos)
      << table;
  // The F column is wide enough for two blanks before its long heading.
  EXPECT_NE(table.find("grupo 3 - 1  F última visita\n"), std::string::npos) << table;
  const std::string csv = powerSummaryCsv(s);
  EXPECT_NE(csv.find("\r\nF última visita,1,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",mmrm,satterthwaite\r\n"), std::string::npos) << csv;

  // Today's table for the slopes model, with its note under formula 3.
  const double truth[] = {1.0};
  PowerSummary slopes = summarizePower(std::vector<PowerResultRow>{row(1, 2, 0.5, 0.5, 0.3)}, 0.05, truth);
  slopes.shiftModel = true;
  EXPECT_TRUE(formatPowerSummary(slopes).starts_with(
      "Potencia del diseño: 1 réplicas, nivel 0.05\n"
      "Análisis: Pendientes aleatorias (intercepto y pendiente por paciente); grados de libertad: Clásicos "
      "(entre/dentro; residuales en MMRM)\nEl modelo sin términos mixtos desplaza los grupos"))
      << formatPowerSummary(slopes);

  // Another model or another rule is refused, whatever the order.
  for (AnalysisChoice other : {AnalysisChoice{}, AnalysisChoice{AnalysisModel::Mmrm, DfRule::KenwardRoger}}) {
    PowerSummaryAccumulator a(0.05);
    a.add(rows[0]);
    // A row that would be accepted but for its analysis: replicate 1 already has group 2, and this
    // is its group 3. The refusal can then have no other cause.
    PowerResultRow next = rows[1];
    next.analysis = other;
    try {
      a.add(next);
      ADD_FAILURE();
    } catch (const ResultsFileError& e) {
      EXPECT_NE(std::string(e.what()).find("las anteriores, de mmrm con satterthwaite: no son réplicas del mismo "
                                           "análisis"),
                std::string::npos)
          << e.what();
    }
    // Asserted before the optional is dereferenced below. The analysis is still that of the first
    // row, so the refused one did not replace it.
    ASSERT_TRUE(a.analysis().has_value());
    EXPECT_TRUE(*a.analysis() == mmrm);
  }
}

}  // namespace
}  // namespace simensayo
