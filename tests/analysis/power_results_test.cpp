#include "analysis/power_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "analysis/data_file_reader.h"
#include "analysis/fixture_csv.h"
#include "analysis/power_summary.h"

namespace simensayo {
namespace {

std::string csvOf(const std::vector<PowerResultRow>& rows) {
  std::string text = powerResultsHeaderLine();
  for (const PowerResultRow& r : rows) text += powerResultLine(r);
  return text;
}

std::vector<PowerResultRow> fixtureRows() {
  std::vector<PowerResultRow> rows;
  const std::vector<double> times = {0, 1, 3, 6, 9, 12};
  std::ifstream in(testing::analysisFixture("dropouts3.txt"), std::ios::binary);
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) {
    for (const auto& row : powerResultRows(r, fitSlopesModel(d, 3))) rows.push_back(row);
  });
  SlopesModelFit failed = fitSlopesModel(ReplicateData{}, 3);
  for (const auto& row : powerResultRows(2, failed)) rows.push_back(row);
  return rows;
}

TEST(PowerResults, RowsRoundTripThroughTheFile) {
  const std::vector<PowerResultRow> rows = fixtureRows();
  ASSERT_EQ(rows.size(), 4u);
  const std::string text = csvOf(rows);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "replica,grupo,estimacion,error_estandar,gl,t,p,p_global,convergencia,"
            "logverosimilitud_reml\r\n");
  // A fit without estimates leaves its number fields empty.
  EXPECT_NE(text.find("\r\n2,2,,,,,,,no,\r\n2,3,,,,,,,no,\r\n"), std::string::npos) << text;
  std::istringstream in(text);
  const std::vector<PowerResultRow> back = readPowerResults(in);
  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const PowerResultRow &a = rows[i], &b = back[i];
    EXPECT_EQ(a.replica, b.replica);
    EXPECT_EQ(a.grupo, b.grupo);
    EXPECT_EQ(a.convergencia, b.convergencia);
    for (auto [x, y] : {std::pair{a.estimacion, b.estimacion}, {a.errorEstandar, b.errorEstandar},
                        {a.gl, b.gl}, {a.t, b.t}, {a.p, b.p}, {a.pGlobal, b.pGlobal},
                        {a.logverosimilitudReml, b.logverosimilitudReml}}) {
      if (std::isnan(x)) EXPECT_TRUE(std::isnan(y));
      else EXPECT_EQ(x, y);  // every digit of every double
    }
  }
  EXPECT_EQ(rows[0].pGlobal, rows[1].pGlobal);  // one F test per replicate
}

TEST(PowerResults, ReaderNamesWhatIsWrong) {
  const std::string header = std::string(kPowerResultsHeader) + "\r\n";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", "vacío"},
      {"replica,grupo\r\n", "línea 1"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,ok\r\n", "línea 2 del fichero de resultados: tiene 9 campos"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,ok,-3\r\nx,2,0.5,0.1,10,5,0.01,0.01,ok,-3\r\n",
       "línea 3 del fichero de resultados: 'x' no es un número entero en replica"},
      {header + "1,2,0;5,0.1,10,5,0.01,0.01,ok,-3\r\n", "'0;5' no es un número en estimacion"},
      {header + "1,2,0.5,0.1,10,5,0.01,0.01,bien,-3\r\n", "convergencia debe ser ok, frontera o no"},
      {header + "1,1,0.5,0.1,10,5,0.01,0.01,ok,-3\r\n", "grupo debe ser 2 o más"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    try {
      readPowerResults(in);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ResultsFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  std::istringstream lf(std::string(kPowerResultsHeader) + "\n1,2,0.5,0.1,10,5,0.01,0.01,frontera,-3\n");
  const auto rows = readPowerResults(lf);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].convergencia, FitStatus::Boundary);
}

PowerResultRow row(long replica, int grupo, double estimate, double se, double p,
                   FitStatus status = FitStatus::Converged) {
  return {replica, grupo, estimate, se, 50, estimate / se, p, p, status, -100};
}

TEST(PowerSummary, CountsPowerBiasAndCoverage) {
  // True difference 1: estimates 0.5, 1, 1.5, 3 with standard error 0.5.
  std::vector<PowerResultRow> rows = {row(1, 2, 0.5, 0.5, 0.3), row(2, 2, 1.0, 0.5, 0.04),
                                      row(3, 2, 1.5, 0.5, 0.01, FitStatus::Boundary),
                                      row(4, 2, 3.0, 0.5, 0.0001),
                                      row(5, 2, NAN, NAN, NAN, FitStatus::NotConverged)};
  const double truth[] = {1.0};
  const PowerSummary s = summarizePower(rows, 0.05, truth);
  ASSERT_EQ(s.comparisons.size(), 1u);
  const ComparisonSummary& c = s.comparisons[0];
  EXPECT_EQ(s.replicates, 5);
  EXPECT_EQ(c.replicates, 5);
  EXPECT_EQ(c.boundary, 1);
  EXPECT_EQ(c.notConverged, 1);
  EXPECT_EQ(c.tested, 4);
  EXPECT_EQ(c.rejections, 3);
  EXPECT_DOUBLE_EQ(c.power, 0.75);
  EXPECT_DOUBLE_EQ(c.monteCarloSe, std::sqrt(0.75 * 0.25 / 4));
  EXPECT_LT(c.powerLow, 0.75);
  EXPECT_GT(c.powerHigh, 0.75);
  EXPECT_LE(c.powerHigh, 1.0);
  EXPECT_DOUBLE_EQ(c.meanEstimate, 1.5);
  EXPECT_DOUBLE_EQ(c.bias, 0.5);
  EXPECT_NEAR(c.sdEstimates, std::sqrt((1 + 0.25 + 0 + 2.25) / 3), 1e-15);
  EXPECT_DOUBLE_EQ(c.meanStandardError, 0.5);
  // |est - 1| / 0.5 = 1, 0, 1, 4: the last is outside t(50)'s 95 % interval.
  EXPECT_DOUBLE_EQ(c.coverage, 0.75);
  const std::string table = formatPowerSummary(s);
  EXPECT_NE(table.find("potencia"), std::string::npos);
  EXPECT_NE(table.find("0.7500"), std::string::npos) << table;
}

TEST(PowerSummary, ShardsGiveTheWholeStudysSummary) {
  std::vector<PowerResultRow> whole;
  for (long r = 1; r <= 30; ++r)
    for (int g = 2; g <= 3; ++g) {
      const double e = 0.1 * g + 0.0123456789 * ((r * 7 + g) % 11) - 0.05;
      whole.push_back({r, g, e, 0.1 + 0.001 * r, 40, e / 0.1, r % 3 == 0 ? 0.2 : 0.01, 0.03 * (r % 4),
                       r % 9 == 0 ? FitStatus::Boundary : FitStatus::Converged, -50.0 - r});
    }
  const double truth[] = {0.2, 0.3};
  const std::string expected = formatPowerSummary(summarizePower(whole, 0.05, truth));
  EXPECT_NE(expected.find("F pendientes"), std::string::npos);
  // Shards 21-30, 1-7 and 8-20, read back from their files in that order.
  std::vector<PowerResultRow> merged;
  for (auto [from, to] : {std::pair{21, 30}, {1, 7}, {8, 20}}) {
    std::vector<PowerResultRow> shard(whole.begin() + (from - 1) * 2, whole.begin() + to * 2);
    std::istringstream in(csvOf(shard));
    for (const auto& r : readPowerResults(in)) merged.push_back(r);
  }
  EXPECT_EQ(formatPowerSummary(summarizePower(merged, 0.05, truth)), expected);

  merged.push_back(whole[5]);  // a shard given twice
  EXPECT_THROW(summarizePower(merged, 0.05, truth), ResultsFileError);
}

}  // namespace
}  // namespace simensayo
