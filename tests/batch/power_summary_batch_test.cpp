// resumen-potencia end to end: results files in, the summary table out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/data_file_reader.h"
#include "analysis/fixture_csv.h"
#include "analysis/mixed_model_fit.h"
#include "analysis/power_results.h"
#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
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
                                       -200.0 - r, NAN, ""}));  // no truth: the texts give it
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
      {{"resumen-potencia", "bueno.csv", "malo.csv"}, 1, "malo.csv, línea 2: tiene 4 campos y no 12"},
      {{"resumen-potencia", "."}, 1, "'.' es una carpeta, no un fichero de resultados"},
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

// The summary part of potencia's stdout (after its output fields).
std::string summaryOf(const std::string& out) { return out.substr(out.find("Potencia del diseño")); }

TEST(PowerSummaryBatch, AResultsFileCarriesItsTruth) {
  TempDir dir;
  const auto study = runLote({"potencia", "--semilla", "4", "--sin-datos", "txtNumReplicas=30", "txtNumGrupos=2",
                              "txtNumCasos=20", "txtNumVisitas=4", "txtEffectSize(1)=0,5"},
                             dir.path());
  ASSERT_EQ(study.status, 0) << study.err;
  EXPECT_NE(study.out.find("diferencia de pendientes real                  0.5"), std::string::npos) << study.out;
  // Alone, the file gives the study's own summary: not the window's default truth.
  const auto alone = runLote({"resumen-potencia", "Potencia.csv"}, dir.path());
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out, summaryOf(study.out));
  // Texts that say the same are welcome; texts that contradict the file are refused.
  EXPECT_EQ(runLote({"resumen-potencia", "txtEffectSize(1)=0,5", "Potencia.csv"}, dir.path()).out, alone.out);
  // The window's default, given, is a text that says so.
  const auto wrong = runLote({"resumen-potencia", "txtEffectSize(1)=1", "Potencia.csv"}, dir.path());
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("los textos dan una diferencia real de 1 al grupo 2 y los ficheros de resultados, 0.5"),
            std::string::npos)
      << wrong.err;
}

TEST(PowerSummaryBatch, WithoutMixedTermsTheTrueSlopeDifferenceIsZero) {
  TempDir dir;
  const auto r = runLote({"potencia", "--semilla", "106", "--decimal", ".", "--sin-datos", "txtNumReplicas=60",
                          "chkModelMixte=0", "txtNumGrupos=2", "txtNumCasos=20", "txtNumVisitas=6",
                          "txtAbanonosGenerales=0"},
                         dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("la prueba de las pendientes no prueba su efecto del tratamiento"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("diferencia de pendientes real                    0\n"), std::string::npos) << r.out;
  // The slopes' estimates centre on 0, and their intervals cover it.
  const size_t at = r.out.find("cobertura del IC 95 %");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stod(r.out.substr(r.out.find_first_not_of(' ', at + 22))), 0.8) << r.out;
  EXPECT_NE(readFile(dir / "Potencia.csv").find(",frontera,"), std::string::npos);
  const auto again = runLote({"resumen-potencia", "chkModelMixte=0", "Potencia.csv"}, dir.path());
  EXPECT_EQ(again.out, summaryOf(r.out));
}

TEST(PowerSummaryBatch, ShardsOfDifferentDesignsAreRefusedAndMissingReplicatesNamed) {
  TempDir dir;
  auto shard = [&](const std::string& name, const std::string& range, std::vector<std::string> more) {
    std::vector<std::string> w = {"potencia", "--semilla", "8", "--sin-datos", "txtNumReplicas=12", "txtNumCasos=8",
                                  "txtNumVisitas=4", "--replicas", range, "txtResultados=" + name};
    w.insert(w.end(), more.begin(), more.end());
    const auto r = runLote(w, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
  };
  shard("a.csv", "1-4", {"txtNumGrupos=3"});
  shard("b.csv", "9-10", {"txtNumGrupos=3"});
  shard("vacio.csv", "13-13", {"txtNumGrupos=3"});
  shard("dos.csv", "5-8", {"txtNumGrupos=2"});
  shard("otro.csv", "5-8", {"txtNumGrupos=3", "txtEffectSize(2)=5"});

  const auto gaps = runLote({"resumen-potencia", "b.csv", "vacio.csv", "a.csv"}, dir.path());
  EXPECT_EQ(gaps.status, 0) << gaps.err;
  EXPECT_NE(gaps.out.find("Potencia del diseño: 6 réplicas"), std::string::npos) << gaps.out;
  EXPECT_EQ(gaps.warnings,
            "simensayo-lote: aviso: vacio.csv no tiene ninguna fila\n"
            "simensayo-lote: aviso: faltan las réplicas 5-8\n");

  const auto groups = runLote({"resumen-potencia", "a.csv", "dos.csv"}, dir.path());
  EXPECT_EQ(groups.status, 1);
  EXPECT_EQ(groups.out, "");
  EXPECT_NE(groups.err.find("dos.csv compara 2 grupos y a.csv 3: no son trozos del mismo diseño"), std::string::npos)
      << groups.err;
  const auto truth = runLote({"resumen-potencia", "a.csv", "otro.csv"}, dir.path());
  EXPECT_EQ(truth.status, 1);
  EXPECT_NE(truth.err.find("otro.csv, línea 3: la diferencia real del grupo 3 es 5 y en las filas anteriores 2"),
            std::string::npos)
      << truth.err;
}

TEST(PowerSummaryBatch, FilesOfBeforeTheTruthTakeItFromTheTexts) {
  TempDir dir;
  writeFile(dir / "viejo.csv", std::string(kPowerResultsHeaderWithoutTruth) +
                                   "\r\n1,2,0.5,0.5,50,1,0.3,0.3,ok,-100\r\n2,2,1.5,0.5,50,3,0.01,0.01,ok,-100\r\n");
  const auto defaults = runLote({"resumen-potencia", "viejo.csv"}, dir.path());
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_NE(defaults.out.find("diferencia de pendientes real                    1\n"), std::string::npos)
      << defaults.out;
  EXPECT_EQ(defaults.warnings,
            "simensayo-lote: aviso: un fichero sin diferencia_real toma la diferencia real de los textos de la "
            "ventana\n");
  const auto given = runLote({"resumen-potencia", "txtEffectSize(1)=0,5", "viejo.csv"}, dir.path());
  EXPECT_NE(given.out.find("diferencia de pendientes real                  0.5\n"), std::string::npos) << given.out;
  EXPECT_EQ(given.warnings, "");
}

TEST(PowerSummaryBatch, TheSummaryAsCsv) {
  TempDir dir;
  writeFile(dir / "antes.csv", "lo que había\r\n");
  const std::vector<std::string> study = {"potencia", "--semilla", "2", "--sin-datos", "txtNumReplicas=20",
                                          "txtNumGrupos=3", "txtNumCasos=10", "txtNumVisitas=4"};
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto power = runLote(with(study, {"--resumen-csv", "resumen.csv"}), dir.path());
  ASSERT_EQ(power.status, 0) << power.err;
  const std::string csv = readFile(dir / "resumen.csv");
  EXPECT_TRUE(csv.starts_with("comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,ic_superior,"
                              "diferencia_real,media,sesgo,de,media_ee,cobertura\r\ngrupo 2 - 1,20,"))
      << csv;
  EXPECT_NE(csv.find("\r\ngrupo 3 - 1,20,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nF pendientes,20,"), std::string::npos) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
  const auto again = runLote({"resumen-potencia", "--resumen-csv=otro.csv", "Potencia.csv"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "otro.csv"), csv);

  // A name that cannot be written is a usage error before any file is touched.
  writeFile(dir / "Potencia.csv", "lo que había\r\n");
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const Case cases[] = {
      {with(study, {"--resumen-csv", ""}), "--resumen-csv necesita el nombre de un fichero"},
      {with(study, {"--resumen-csv", "."}), "--resumen-csv: '.' es una carpeta"},
      {with(study, {"--resumen-csv", "no/hay.csv"}), "--resumen-csv: la carpeta de 'no/hay.csv' no existe"},
      {with(study, {"--resumen-csv", "./Potencia.csv"}), "'./Potencia.csv' es el fichero de resultados (txtResultados)"},
      {{"potencia", "--resumen-csv", "Simulacion.txt"}, "es el fichero de datos (txtBaseDatos)"},
      {{"resumen-potencia", "--resumen-csv", "antes.csv", "antes.csv"}, "es uno de los ficheros de resultados que se leen"},
      {{"modelo-general", "--resumen-csv", "r.csv"}, "--resumen-csv solo vale para las órdenes potencia y resumen-potencia"},
  };
  for (const Case& c : cases) {
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(dir / "Potencia.csv"), "lo que había\r\n");
  EXPECT_EQ(readFile(dir / "antes.csv"), "lo que había\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Simulacion.txt"));
}

}  // namespace
}  // namespace simensayo
