// resumen-potencia end to end: results files in, the summary table out.

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/data_file_reader.h"
#include "analysis/fixture_csv.h"
#include "analysis/mixed_model_fit.h"
#include "analysis/power_results.h"
#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::runLote;
using testing::TempDir;
using testing::writeFile;

// Result rows of 40 replicates of three groups; replicates 1 and 2 are the
// fits of a fixture data file, the rest made up.
std::vector<std::string> resultLines() {
  std::vector<std::string> lines;
  std::ifstream in(testing::analysisFixture("dropouts3.txt"), std::ios::binary);
  readGeneralModelData(in, std::vector<double>{0, 1, 3, 6, 9, 12}, [&](int r, ReplicateData&& d) {
    for (const auto& row : powerResultRows(r, fitSlopesModel(d, 3))) lines.push_back(powerResultLine(row));
  });
  for (long r = 2; r <= 40; ++r)
    for (int g = 2; g <= 3; ++g) {
      const double e = 0.25 * (g - 1) + 0.01 * ((r * 13 + g) % 17) - 0.08;
      lines.push_back(powerResultLine({r, g, e, 0.1, 93, e / 0.1, r % 4 == 0 ? 0.3 : 0.001, 0.02,
                                       r % 10 == 0 ? FitStatus::NotConverged : FitStatus::Converged,
                                       -200.0 - r}));
    }
  return lines;
}

std::string file(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text = powerResultsHeaderLine();
  for (size_t i = from; i < to; ++i) text += lines[i];
  return text;
}

TEST(PowerSummaryBatch, ShardsPrintTheWholeStudysSummary) {
  TempDir dir;
  const auto lines = resultLines();
  ASSERT_EQ(lines.size(), 80u);
  writeFile(dir / "todo.csv", file(lines, 0, lines.size()));
  writeFile(dir / "a.csv", file(lines, 0, 30));
  writeFile(dir / "b.csv", file(lines, 30, 62));
  writeFile(dir / "c.csv", file(lines, 62, lines.size()));
  const std::vector<std::string> texts = {"txtEffectSize(0)=0", "txtEffectSize(1)=0,5",
                                          "txtEffectSize(2)=1", "txtVisita(1)=2"};
  auto words = [&](std::vector<std::string> files) {
    std::vector<std::string> w = {"resumen-potencia"};
    w.insert(w.end(), texts.begin(), texts.end());
    w.insert(w.end(), files.begin(), files.end());
    return w;
  };
  const auto whole = runLote(words({"todo.csv"}), dir.path());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  const auto shards = runLote(words({"c.csv", "a.csv", "b.csv"}), dir.path());
  EXPECT_EQ(shards.status, 0) << shards.err;
  EXPECT_EQ(shards.out, whole.out);

  EXPECT_NE(whole.out.find("40 réplicas, nivel 0.05"), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("grupo 3 - 1"), std::string::npos);
  EXPECT_NE(whole.out.find("F pendientes"), std::string::npos);
  // True differences 0.5 / 2 and 1 / 2; four fits did not converge.
  EXPECT_NE(whole.out.find("diferencia de pendientes real                 0.25             0.5"),
            std::string::npos)
      << whole.out;
  EXPECT_NE(whole.out.find("ajustes sin convergencia                         4               4"),
            std::string::npos)
      << whole.out;

  const auto again = runLote(words({"todo.csv", "a.csv"}), dir.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("dos filas"), std::string::npos) << again.err;
}

TEST(PowerSummaryBatch, WrongInputIsReportedAndNothingIsPrinted) {
  TempDir dir;
  writeFile(dir / "malo.csv", powerResultsHeaderLine() + "1,2,0.5,0.1\r\n");
  writeFile(dir / "bueno.csv", file(resultLines(), 0, 4));
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"resumen-potencia"}, 2, "necesita uno o más ficheros"},
      {{"modelo-general", "bueno.csv"}, 2, "asignación mal formada: 'bueno.csv'"},
      {{"resumen-potencia", "no-existe.csv"}, 1, "no se puede abrir el fichero de resultados 'no-existe.csv'"},
      {{"resumen-potencia", "bueno.csv", "malo.csv"}, 1, "malo.csv: línea 2 del fichero de resultados"},
      {{"resumen-potencia", "txtNivel=1,5", "bueno.csv"}, 1, "txtNivel"},
      {{"resumen-potencia", "txtVisita(1)=0", "bueno.csv"}, 1, "Se ha producido el error"},
  };
  for (const Case& c : cases) {
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, c.status) << c.words.back();
    EXPECT_EQ(r.out, "") << c.words.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const auto controls = runLote({"resumen-potencia", "--controles"}, dir.path());
  EXPECT_EQ(controls.status, 0);
  EXPECT_NE(controls.out.find("txtNivel=0,05\n"), std::string::npos);
}

}  // namespace
}  // namespace simensayo
