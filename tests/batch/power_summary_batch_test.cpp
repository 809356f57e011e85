// resumen-potencia end to end: results files in, the summary table out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/analyses.h"
#include "analysis/fixture_csv.h"
#include "analysis/power_results.h"
#include "analysis/replicate_collector.h"
#include "support/batch_process.h"
#include "support/fakes.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;
using testing::writeFile;

// Result rows of 40 replicates of three groups; replicates 1 and 2 are the
// fits of a fixture data file, the rest made up.
std::vector<std::string> resultLines() {
  // Rows come out in replicate order, two to a replicate, for groups 2 and 3 against group 1. Row
  // i therefore belongs to replicate i / 2 + 1, and the shard boundaries in the first test count
  // on this.
  std::vector<std::string> lines;
  std::ifstream in(testing::analysisFixture("dropouts3.txt"), std::ios::binary);
  readGeneralModelData(in, std::vector<double>{0, 1, 3, 6, 9, 12}, [&](int r, ReplicateData&& d) {
    for (const auto& row :
         powerResultRows(r, analyseReplicate(d, 3, AnalysisModel::RandomSlopes, DfRule::Classical), AnalysisChoice{}))
      lines.push_back(powerResultLine(row));
  });
  // Replicates 2 to 40 give 39 * 2 = 78 rows, so the fixture has to supply exactly two, those of
  // replicate 1, for the 80 rows the first test asserts.
  for (long r = 2; r <= 40; ++r)
    for (int g = 2; g <= 3; ++g) {
      // An estimate with a repeatable scatter instead of a random one: the remainder runs from 0
      // to 16, so e stays within 0.08 of 0.25 for group 2 and of 0.5 for group 3. For r = 2, g = 2
      // the remainder is 28 % 17 = 11 and e = 0.25 + 0.11 - 0.08 = 0.28.
      const double e = 0.25 * (g - 1) + 0.01 * ((r * 13 + g) % 17) - 0.08;
      // Replicates divisible by 4 get a p-value of 0.3 and the others 0.001, so both sides of the
      // 0.05 level occur. Those divisible by 10 (10, 20, 30 and 40) did not converge, which is the
      // count of 4 the summary must show for each comparison. The statistic is kept equal to
      // estimate / standard error, with 0.1 as the error.
      lines.push_back(powerResultLine({r,
                                       g,
                                       e,
                                       0.1,
                                       93,
                                       e / 0.1,
                                       r % 4 == 0 ? 0.3 : 0.001,
                                       0.02,
                                       r % 10 == 0 ? FitStatus::NotConverged : FitStatus::Converged,
                                       -200.0 - r,
                                       NAN,
                                       "",
                                       {}}));  // no truth: the texts give it
    }
  return lines;
}

// Builds a results file from the half-open range [from, to) of lines, always with the header
// first, so that any slice is a complete file of its own. The header and the lines bring their own
// line ends; to must not exceed lines.size().
std::string file(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text = powerResultsHeaderLine();
  for (size_t i = from; i < to; ++i) text += lines[i];
  return text;
}

TEST(PowerSummaryBatch, ShardsPrintTheWholeStudysSummary) {
  TempDir dir;
  const auto lines = resultLines();
  // Stops the test before the fixed cuts below are applied, since file() indexes without a range
  // check. The cuts at 30 and 62 are even, so no replicate is split: a.csv holds replicates 1-15,
  // b.csv 16-31 and c.csv 32-40.
  ASSERT_EQ(lines.size(), 80u);
  writeFile(dir / "todo.csv", file(lines, 0, lines.size()));
  writeFile(dir / "a.csv", file(lines, 0, 30));
  writeFile(dir / "b.csv", file(lines, 30, 62));
  writeFile(dir / "c.csv", file(lines, 62, lines.size()));
  // Numbers typed as texts use the decimal comma. Each effect is divided by the time of visit 1,
  // here 2, to become a slope difference, so leaving out txtVisita(1) would change the truth
  // expected further down.
  const std::vector<std::string> texts = {"txtEffectSize(0)=0", "txtEffectSize(1)=0,5", "txtEffectSize(2)=1",
                                          "txtVisita(1)=2"};
  auto words = [&](std::vector<std::string> files) {
    std::vector<std::string> w = {"resumen-potencia"};
    w.insert(w.end(), texts.begin(), texts.end());
    w.insert(w.end(), files.begin(), files.end());
    return w;
  };
  // The file names are relative, so the program has to run in the temporary folder to find them.
  // The single-file run is the reference for the shards.
  const auto whole = runLote(words({"todo.csv"}), dir.path());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err,
            "simensayo-lote: textos del resumen: la línea de órdenes (txtEffectSize(0), txtEffectSize(1), "
            "txtEffectSize(2) y txtVisita(1)), sobre los valores por defecto de la ventana; todo.csv no tiene su "
            "diseño al lado\n");
  // The shards are given out of replicate order on purpose. Identical output shows that the order
  // of the files does not influence the table.
  const auto shards = runLote(words({"c.csv", "a.csv", "b.csv"}), dir.path());
  EXPECT_EQ(shards.status, 0) << shards.err;
  EXPECT_EQ(shards.out, whole.out);

  EXPECT_NE(whole.out.find("40 réplicas, nivel 0,05"), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("grupo 3 - 1"), std::string::npos);
  EXPECT_NE(whole.out.find("F pendientes"), std::string::npos);
  // True differences 0.5 / 2 and 1 / 2; four fits did not converge.
  EXPECT_NE(whole.out.find("diferencia de pendientes real                 0,25             0,5"), std::string::npos)
      << whole.out;
  EXPECT_NE(whole.out.find("ajustes sin convergencia                         4               4"), std::string::npos)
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
  // Status 2 is for a command line that is wrong in itself, status 1 for a failure met while
  // working on it. A bare word is a file only for resumen-potencia; modelo-general takes bueno.csv
  // for an assignment without its equals sign. A visit time of 0 is refused because the true slope
  // difference is the effect divided by that time.
  const Case cases[] = {
      {{"resumen-potencia"}, 2, "necesita uno o más ficheros"},
      {{"modelo-general", "bueno.csv"}, 2, "asignación mal formada: 'bueno.csv'"},
      {{"resumen-potencia", "no-existe.csv"}, 1, "no se puede abrir el fichero de resultados 'no-existe.csv'"},
      {{"resumen-potencia", "bueno.csv", "malo.csv"}, 1, "malo.csv, línea 2: tiene 4 campos y no 17"},
      {{"resumen-potencia", "."}, 1, "'.' es una carpeta, no un fichero de resultados"},
      {{"resumen-potencia", "txtNivel=1,5", "bueno.csv"}, 1, "txtNivel"},
      {{"resumen-potencia", "txtVisita(1)=0", "bueno.csv"}, 1, "Se ha producido el error"},
  };
  for (const Case& c : cases) {
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, c.status) << c.words.back();
    // Standard output must stay empty even where bueno.csv is read before malo.csv fails, so a
    // partial table can never be taken for a result.
    EXPECT_EQ(r.out, "") << c.words.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // With --controles the command needs no results file and ends with status 0, whereas the same
  // command without it is the usage error of the first case above.
  const auto controls = runLote({"resumen-potencia", "--controles"}, dir.path());
  EXPECT_EQ(controls.status, 0);
  EXPECT_NE(controls.out.find("txtNivel=0,05\n"), std::string::npos);
}

// The summary part of potencia's stdout (after its output fields).
// The summary potencia prints, without the missing values it reports under
// it (the results files do not carry them).
std::string summaryOf(const std::string& out) {
  // Without the title, find gives npos and substr throws std::out_of_range, which fails the
  // calling test instead of comparing an empty text.
  const std::string summary = out.substr(out.find("Potencia del diseño"));
  // The search runs on the text already cut, so its position fits the substr below. The match
  // starts at the newline, which is dropped together with the block.
  const size_t missing = summary.find("\nValores que faltan");
  return missing == std::string::npos ? summary : summary.substr(0, missing);
}

TEST(PowerSummaryBatch, AResultsFileCarriesItsTruth) {
  TempDir dir;
  // No txtResultados is given, so the results go to the default name, Potencia.csv, which the
  // summaries below read. The seed makes the study repeatable.
  const auto study = runLote({"potencia", "--semilla", "4", "--sin-datos", "txtNumReplicas=30", "txtNumGrupos=2",
                              "txtNumCasos=20", "txtNumVisitas=4", "txtEffectSize(1)=0,5"},
                             dir.path());
  ASSERT_EQ(study.status, 0) << study.err;
  EXPECT_NE(study.out.find("diferencia de pendientes real                  0,5"), std::string::npos) << study.out;
  // Alone, the file gives the study's own summary: not the window's default truth.
  const auto alone = runLote({"resumen-potencia", "Potencia.csv"}, dir.path());
  EXPECT_EQ(alone.status, 0) << alone.err;
  // The study leaves Potencia.csv.diseno beside its results, so this summary has the study's own
  // texts as well as the truth held in the rows, and it must match potencia's table character for
  // character.
  EXPECT_EQ(alone.out, summaryOf(study.out));
  // Texts that say the same are welcome; texts that contradict the file are refused.
  EXPECT_EQ(runLote({"resumen-potencia", "txtEffectSize(1)=0,5", "Potencia.csv"}, dir.path()).out, alone.out);
  // The window's default, given, is a text that says so.
  const auto wrong = runLote({"resumen-potencia", "txtEffectSize(1)=1", "Potencia.csv"}, dir.path());
  // The typed 1 is refused although it equals the default, because the file holds 0.5. A typed
  // text is therefore a claim to be checked, not a value that quietly replaces the file's.
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  // Error messages write numbers with a decimal point, 0.5, while the table writes 0,5.
  EXPECT_NE(wrong.err.find("los textos dan una diferencia real de 1 al grupo 2 y los ficheros de resultados, 0.5"),
            std::string::npos)
      << wrong.err;
}

// With chkModelMixte=0 the slopes do not carry the treatment effect, so the truth they are
// measured against is 0 and not the default effect. Bias and coverage would make no sense against
// any other value.
TEST(PowerSummaryBatch, WithoutMixedTermsTheTrueSlopeDifferenceIsZero) {
  TempDir dir;
  const auto r =
      runLote({"potencia", "--semilla", "106", "--decimal", ".", "--sin-datos", "txtNumReplicas=60", "chkModelMixte=0",
               "txtNumGrupos=2", "txtNumCasos=20", "txtNumVisitas=6", "txtAbanonosGenerales=0"},
              dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("la prueba de las pendientes no prueba su efecto del tratamiento"), std::string::npos) << r.out;
  // The newline is part of the expected text so that 0 has to be the whole number; otherwise a
  // value such as 0.5 would match as well.
  EXPECT_NE(r.out.find("diferencia de pendientes real                    0\n"), std::string::npos) << r.out;
  // The slopes' estimates centre on 0, and their intervals cover it.
  const size_t at = r.out.find("cobertura del IC 95 %");
  // The position is used in arithmetic just below, so a missing label has to end the test here.
  ASSERT_NE(at, std::string::npos);
  // The label is 21 characters long, so at + 22 lies past it and one space, and the search then
  // skips the padding up to the first figure. std::stod stops at the text that follows. The run
  // asks for a decimal point because std::stod in the C locale would read a number such as 0,95 as
  // 0.
  EXPECT_GT(std::stod(r.out.substr(r.out.find_first_not_of(' ', at + 22))), 0.8) << r.out;
  // Makes sure that the study has at least one boundary fit, so that the comparison below also
  // covers rows with that status.
  EXPECT_NE(readFile(dir / "Potencia.csv").find(",frontera,"), std::string::npos);
  // The separator is given again because it shapes the printed table, and the two texts are
  // compared exactly.
  const auto again = runLote({"resumen-potencia", "--decimal", ".", "chkModelMixte=0", "Potencia.csv"}, dir.path());
  EXPECT_EQ(again.out, summaryOf(r.out));
}

TEST(PowerSummaryBatch, ShardsOfDifferentFilesAreRefusedAndMissingReplicatesNamed) {
  TempDir dir;
  // Runs one part of a study of 12 replicates and leaves its results under name. An ASSERT in here
  // returns from the lambda only: the test goes on after a failed shard, so later failures may
  // just follow from that one.
  auto shard = [&](const std::string& name, const std::string& range, std::vector<std::string> more) {
    std::vector<std::string> w = {
        "potencia",      "--semilla",       "8",          "--sin-datos", "txtNumReplicas=12",
        "txtNumCasos=8", "txtNumVisitas=4", "--replicas", range,         "txtResultados=" + name};
    w.insert(w.end(), more.begin(), more.end());
    const auto r = runLote(w, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
  };
  // The two files hold replicates 1-4 and 9-10, leaving a hole that dos.csv and otro.csv fill,
  // each with a design that does not match.
  shard("a.csv", "1-4", {"txtNumGrupos=3"});
  shard("b.csv", "9-10", {"txtNumGrupos=3"});
  // A shard of no replicate is refused by potencia; one cut short leaves its header.
  testing::writeFile(dir / "vacio.csv", powerResultsHeaderLine());
  // Both files cover 5-8, so no replicate is repeated beside a.csv and a refusal can only come
  // from the mismatch: two groups instead of three here, a true effect of 5 instead of the default
  // 2 for group 3 in the next one.
  shard("dos.csv", "5-8", {"txtNumGrupos=2"});
  shard("otro.csv", "5-8", {"txtNumGrupos=3", "txtEffectSize(2)=5"});
  // Shards without their designs: the files alone must tell them apart.
  for (const char* f : {"a.csv", "b.csv", "dos.csv", "otro.csv"})
    ASSERT_TRUE(std::filesystem::remove(dir / (std::string(f) + ".diseno"))) << f;

  // 4 + 2 = 6 replicates are summarised and the hole 5-8 is only a warning. Replicates 11 and 12
  // are not reported: with the designs removed, the rows cannot tell that the study was planned
  // with 12.
  const auto gaps = runLote({"resumen-potencia", "b.csv", "vacio.csv", "a.csv"}, dir.path());
  EXPECT_EQ(gaps.status, 0) << gaps.err;
  EXPECT_NE(gaps.out.find("Potencia del diseño: 6 réplicas"), std::string::npos) << gaps.out;
  EXPECT_EQ(gaps.warnings,
            "simensayo-lote: aviso: vacio.csv no tiene ninguna fila\n"
            "simensayo-lote: aviso: faltan las réplicas 5-8\n");

  // Nothing but headers: no summary of 0 replicates, a failure.
  const auto empty = runLote({"resumen-potencia", "vacio.csv"}, dir.path());
  // The same empty file is just a warning beside files with rows, but a failure when nothing else
  // is left to summarise.
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
  EXPECT_NE(empty.err.find("el fichero de resultados vacio.csv no tiene ninguna fila: no hay réplicas que resumir"),
            std::string::npos)
      << empty.err;

  // The number of groups is compared between files, so the message names both files and no line.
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
  // The header constant has no line end of its own, so the rows start with one. They have ten
  // fields, and each statistic is estimate / error: 0.5 / 0.5 = 1 and 1.5 / 0.5 = 3.
  writeFile(dir / "viejo.csv", std::string(kPowerResultsHeaderWithoutTruth) +
                                   "\r\n1,2,0.5,0.5,50,1,0.3,0.3,ok,-100\r\n2,2,1.5,0.5,50,3,0.01,0.01,ok,-100\r\n");
  const auto defaults = runLote({"resumen-potencia", "viejo.csv"}, dir.path());
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_NE(defaults.out.find("diferencia de pendientes real                    1\n"), std::string::npos)
      << defaults.out;
  // The rows say nothing about the truth, so the default effect of 1 is used, with a warning
  // because nobody stated it.
  EXPECT_EQ(defaults.warnings,
            "simensayo-lote: aviso: un fichero sin diferencia_real toma la diferencia real de los textos de la "
            "ventana\n");
  // Once the effect is typed the truth is no longer an assumption: the table shows 0,5 and the
  // warning goes.
  const auto given = runLote({"resumen-potencia", "txtEffectSize(1)=0,5", "viejo.csv"}, dir.path());
  EXPECT_NE(given.out.find("diferencia de pendientes real                  0,5\n"), std::string::npos) << given.out;
  EXPECT_EQ(given.warnings, "");
}

TEST(PowerSummaryBatch, TheSummaryAsCsv) {
  TempDir dir;
  // A file with known contents, later given as input and output of the same command. It must come
  // through untouched.
  writeFile(dir / "antes.csv", "lo que había\r\n");
  const std::vector<std::string> study = {"potencia",       "--semilla",         "2",
                                          "--sin-datos",    "txtNumReplicas=20", "txtNumGrupos=3",
                                          "txtNumCasos=10", "txtNumVisitas=4"};
  // Both lists are taken by value, so study itself stays unchanged and can be extended afresh for
  // each case.
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto power = runLote(with(study, {"--resumen-csv", "resumen.csv"}), dir.path());
  ASSERT_EQ(power.status, 0) << power.err;
  const std::string csv = readFile(dir / "resumen.csv");
  // The start is compared exactly because the order of the columns is what readers of the file
  // depend on. The 20 after the comparison is the number of replicates.
  EXPECT_TRUE(
      csv.starts_with("comparacion,replicas,frontera,no,potencia,error_estandar_mc,ic_inferior,ic_superior,"
                      "diferencia_real,media,sesgo,de,media_ee,cobertura,analisis,grados_libertad\r\n"
                      "grupo 2 - 1,20,"))
      << csv;
  EXPECT_NE(csv.find("\r\ngrupo 3 - 1,20,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nF pendientes,20,"), std::string::npos) << csv;
  // Four line ends: the header, two comparisons with group 1 and the F test.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
  // This time the option is joined to its value by an equals sign, and both forms must work. The
  // file has to match byte for byte the one potencia wrote, although these figures come from
  // results read back from disk.
  const auto again = runLote({"resumen-potencia", "--resumen-csv=otro.csv", "Potencia.csv"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "otro.csv"), csv);

  // A name that cannot be written is a usage error before any file is touched.
  writeFile(dir / "Potencia.csv", "lo que había\r\n");
  // Potencia.csv now holds a marker text and its design is remembered, so a refused command that
  // had already begun to write would show up in the checks after the loop.
  const std::string design = readFile(dir / "Potencia.csv.diseno");
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // The output may not be a file that the command reads or writes itself. ./Potencia.csv must be
  // recognised although it is spelled differently from the default name. The Simulacion.txt case
  // does not build on study, which carries --sin-datos.
  const Case cases[] = {
      {with(study, {"--resumen-csv", ""}), "--resumen-csv necesita el nombre de un fichero"},
      {with(study, {"--resumen-csv", "."}), "--resumen-csv: '.' es una carpeta"},
      {with(study, {"--resumen-csv", "no/hay.csv"}), "--resumen-csv: la carpeta de 'no/hay.csv' no existe"},
      {with(study, {"--resumen-csv", "./Potencia.csv"}),
       "'./Potencia.csv' es el fichero de resultados (txtResultados)"},
      {{"potencia", "--resumen-csv", "Simulacion.txt"}, "es el fichero de datos (txtBaseDatos)"},
      {{"resumen-potencia", "--resumen-csv", "antes.csv", "antes.csv"},
       "es uno de los ficheros de resultados que se leen"},
      // A study's design, which says where its results came from.
      {with(study, {"--resumen-csv", "Potencia.csv.diseno"}),
       "'Potencia.csv.diseno' es el diseño que el estudio deja junto a su fichero de resultados"},
      {{"resumen-potencia", "--resumen-csv", "Potencia.csv.diseno", "Potencia.csv"},
       "es el diseño de uno de los ficheros de resultados que se leen"},
      {{"modelo-general", "--resumen-csv", "r.csv"},
       "--resumen-csv solo vale para las órdenes potencia, resumen-potencia y tamano-muestral"},
  };
  for (const Case& c : cases) {
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Checked once after all the cases, since none of them may leave a trace. The absence of
  // Simulacion.txt shows that the refused potencia did not get as far as its data file.
  EXPECT_EQ(readFile(dir / "Potencia.csv"), "lo que había\r\n");
  EXPECT_EQ(readFile(dir / "Potencia.csv.diseno"), design);
  EXPECT_EQ(readFile(dir / "antes.csv"), "lo que había\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Simulacion.txt"));
}

// Puts b after a, and the order counts: when a control is given twice the later text wins, so
// cases append txtNumGrupos=3 to a study of two groups to get three.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A shard of a study: potencia over a range of its replicates, leaving
// <file>.diseno beside its results.
void runShard(const TempDir& dir, const std::vector<std::string>& study, const std::string& file,
              const std::string& range, const std::vector<std::string>& more = {}) {
  // The shard's own words come after the study's, so more can override the study. The assertions
  // return from this function only; the calling test continues.
  const auto r = runLote(joined(study, joined({"--replicas", range, "txtResultados=" + file}, more)), dir.path());
  ASSERT_EQ(r.status, 0) << file << ": " << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir / (file + ".diseno"))) << file;
}

TEST(PowerSummaryBatch, TheDesignsBesideTheShardsGiveTheTexts) {
  TempDir dir;
  // The level and the model without mixed terms: neither is in the results file.
  const std::vector<std::string> study = {"potencia",       "--semilla",         "5",
                                          "--sin-datos",    "txtNumReplicas=10", "txtNumGrupos=2",
                                          "txtNumCasos=10", "txtNumVisitas=4",   "chkModelMixte=0",
                                          "txtNivel=0,1"};
  // The whole study and its shards share seed and texts, so a replicate must give the same rows
  // whichever run computes it. Without that the comparison below could not hold.
  const auto whole = runLote(joined(study, {"txtResultados=todo.csv"}), dir.path());
  ASSERT_EQ(whole.status, 0) << whole.err;
  runShard(dir, study, "a.csv", "1-4");
  runShard(dir, study, "b.csv", "5-10");

  // Nothing is typed, so the level 0,1 and the model without mixed terms can only come from the
  // designs.
  const auto fromDesigns = runLote({"resumen-potencia", "b.csv", "a.csv"}, dir.path());
  EXPECT_EQ(fromDesigns.status, 0) << fromDesigns.err;
  EXPECT_EQ(fromDesigns.out, summaryOf(whole.out));
  EXPECT_NE(fromDesigns.out.find("10 réplicas, nivel 0,1"), std::string::npos) << fromDesigns.out;
  EXPECT_NE(fromDesigns.out.find("no prueba su efecto del tratamiento"), std::string::npos) << fromDesigns.out;
  // Only the design of the first file given is named as the source, since the two agree; the next
  // run starts with a.csv and names that one.
  EXPECT_EQ(fromDesigns.err, "simensayo-lote: textos del resumen: b.csv.diseno\n");
  EXPECT_EQ(fromDesigns.warnings, "");

  // The command line's texts go over the designs'.
  const auto over = runLote({"resumen-potencia", "txtNivel=0,2", "a.csv", "b.csv"}, dir.path());
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_NE(over.out.find("10 réplicas, nivel 0,2"), std::string::npos) << over.out;
  // The typed text replaces just its own control: the level changes, while the model without mixed
  // terms still comes from the design.
  EXPECT_NE(over.out.find("no prueba su efecto del tratamiento"), std::string::npos) << over.out;
  EXPECT_EQ(over.err, "simensayo-lote: textos del resumen: la línea de órdenes (txtNivel), sobre a.csv.diseno\n");

  // A shard without its design takes the other's texts, and it is said.
  std::filesystem::remove(dir / "b.csv.diseno");
  const auto half = runLote({"resumen-potencia", "a.csv", "b.csv"}, dir.path());
  EXPECT_EQ(half.status, 0) << half.err;
  EXPECT_EQ(half.out, fromDesigns.out);
  EXPECT_EQ(half.err, "simensayo-lote: textos del resumen: a.csv.diseno; b.csv no tiene su diseño al lado\n");

  // With none, the window's defaults.
  std::filesystem::remove(dir / "a.csv.diseno");
  const auto none = runLote({"resumen-potencia", "a.csv", "b.csv"}, dir.path());
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("10 réplicas, nivel 0,05"), std::string::npos) << none.out;
  // Here the notice must be absent: by default the model has mixed terms, which also shows that
  // the earlier runs owed the notice to the designs.
  EXPECT_EQ(none.out.find("no prueba su efecto del tratamiento"), std::string::npos) << none.out;
  EXPECT_EQ(none.err,
            "simensayo-lote: textos del resumen: los valores por defecto de la ventana; ningún fichero de "
            "resultados tiene su diseño al lado\n");
}

// A design is read with the options it was written with: a study of
// formula 3 under a decimal point, whose shifts are read regionally, is
// summed from its own file and its shards, whatever the summary's separator.
TEST(PowerSummaryBatch, ADesignOfAPointDecimalStudyIsReadWithItsOwnSeparator) {
  TempDir dir;
  // The point goes into the design with the effect, 0.5, and the level is typed with a comma even
  // so. The summaries below do not repeat the study's option.
  const std::vector<std::string> study = {"potencia",
                                          "--decimal",
                                          ".",
                                          "--semilla",
                                          "5",
                                          "--sin-datos",
                                          "chkModelMixte=0",
                                          "txtNumGrupos=2",
                                          "txtNumCasos=10",
                                          "txtNumReplicas=6",
                                          "txtNivel=0,1",
                                          "txtEffectSize(1)=0.5",
                                          "optAnalisis(2)=1"};
  const auto whole = runLote(study, dir.path());
  ASSERT_EQ(whole.status, 0) << whole.err;
  runShard(dir, study, "a.csv", "1-3");
  runShard(dir, study, "b.csv", "4-6");
  // The same six replicates in three ways: with no separator given, with one that contradicts the
  // design's, and as shards of 3 + 3. In each the design has to be read by its own separator.
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"resumen-potencia", "Potencia.csv"},
           {"resumen-potencia", "--decimal", ",", "Potencia.csv"},
           {"resumen-potencia", "a.csv", "b.csv"},
       }) {
    const auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 0) << words.back() << ": " << r.err;
    EXPECT_NE(r.out.find("6 réplicas"), std::string::npos) << r.out;
  }
}

TEST(PowerSummaryBatch, ShardsWhoseDesignsDifferAreRefusedNamingBoth) {
  TempDir dir;
  const std::vector<std::string> study = {"potencia",      "--semilla",        "8",
                                          "--sin-datos",   "txtNumReplicas=8", "txtNumGrupos=2",
                                          "txtNumCasos=8", "txtNumVisitas=4",  "txtEffectSize(1)=0,5"};
  // The common partner of all the cases: replicates 1-4, with the default level and a true
  // difference of 0.5. The second shards take 5-8, so that no refusal can come from repeated
  // replicates.
  runShard(dir, study, "a.csv", "1-4");
  struct Case {
    std::string shard;
    std::vector<std::string> texts;    // the second shard's, over the study's
    std::vector<std::string> summary;  // resumen-potencia's assignments
    std::string error;                 // empty: summarised
    std::string warnings;
  };
  const std::string notOne = "; no son trozos del mismo diseño";
  // Values are compared by meaning, not by spelling: 0,050 equals 0,05, and an effect of 1 at time
  // 2 is 1 / 2 = 0.5, the same truth as 0.5 at time 1, whereas 0.5 at time 2 gives 0.25 and is
  // refused. txtEffectSize(4) belongs to group 5, which a study of two groups lacks. Differences
  // in the number of patients or the error only bring a warning.
  const Case cases[] = {
      {"nivel.csv",
       {"txtNivel=0,1"},
       {},
       "los diseños a.csv.diseno y nivel.csv.diseno difieren en el nivel de significación (txtNivel): '0,05' y "
       "'0,1'" +
           notOne,
       ""},
      // The command line's level goes over both: the files hold the p-values.
      {"nivel.csv", {"txtNivel=0,1"}, {"txtNivel=0,01"}, "", ""},
      {"mismo-nivel.csv", {"txtNivel=0,050"}, {}, "", ""},
      {"grupos.csv",
       {"txtNumGrupos=3"},
       {},
       "los diseños a.csv.diseno y grupos.csv.diseno difieren en el número de grupos (txtNumGrupos): 2 y 3" + notOne,
       ""},
      {"formula.csv",
       {"chkVariacionPaciente=0"},
       {},
       "difieren en la fórmula del modelo (chkModelMixte y chkVariacionPaciente): 1 y 2" + notOne,
       ""},
      {"efecto.csv",
       {"txtEffectSize(1)=0,75"},
       {},
       "difieren en la diferencia real del grupo 2: 0.5 y 0.75" + notOne,
       ""},
      // The truth as the run derives it, not the texts.
      {"tiempo.csv", {"txtVisita(1)=2", "txtEffectSize(1)=1"}, {}, "", ""},
      {"visita.csv", {"txtVisita(1)=2"}, {}, "difieren en la diferencia real del grupo 2: 0.5 y 0.25" + notOne, ""},
      // A group the design does not have.
      {"quinto.csv", {"txtEffectSize(4)=9"}, {}, "", ""},
      // Another analysis or df rule: the design's truth may be the same,
      // its rows are not.
      {"mmrm.csv",
       {"optAnalisis(2)=1"},
       {},
       "difieren en el análisis (optAnalisis): 'Pendientes aleatorias (intercepto y pendiente por paciente)' y "
       "'MMRM (visita categórica, covarianza no estructurada)'" +
           notOne,
       ""},
      {"kr.csv",
       {"optGradosLibertad(3)=1"},
       {},
       "difieren en los grados de libertad (optGradosLibertad): 'Clásicos (entre/dentro; residuales en MMRM)' y "
       "'Kenward-Roger'" +
           notOne,
       ""},
      {"casos.csv",
       {"txtNumCasos=9", "txtSdvError=2"},
       {},
       "",
       "simensayo-lote: aviso: los diseños a.csv.diseno y casos.csv.diseno difieren en txtNumCasos y txtSdvError: el "
       "resumen junta réplicas de diseños distintos\n"},
  };
  for (const Case& c : cases) {
    // A shard is computed once and reused by name, as nivel.csv is in its second case. Cases that
    // share a name must therefore share their texts, or the later one would test the earlier one's
    // file.
    if (!std::filesystem::exists(dir / c.shard)) runShard(dir, study, c.shard, "5-8", c.texts);
    // a.csv goes first, which fixes the order in which the messages name the two designs and their
    // values.
    const auto r = runLote(joined(joined({"resumen-potencia"}, c.summary), {"a.csv", c.shard}), dir.path());
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << c.shard << ": " << r.err;
      EXPECT_NE(r.out.find("Potencia del diseño: 8 réplicas"), std::string::npos) << c.shard << ": " << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << c.shard;
      EXPECT_EQ(r.out, "") << c.shard;
      EXPECT_NE(r.err.find(c.error), std::string::npos) << c.shard << ": " << r.err;
    }
    // Checked for refused cases too, so that a refusal does not arrive with an unexpected warning.
    EXPECT_EQ(r.warnings, c.warnings) << c.shard;
  }
}

TEST(PowerSummaryBatch, ADesignThatCannotBeReadOrIsNotItsFilesIsRefused) {
  TempDir dir;
  const std::vector<std::string> study = {"potencia",      "--semilla",        "3",
                                          "--sin-datos",   "txtNumReplicas=4", "txtNumGrupos=2",
                                          "txtNumCasos=8", "txtNumVisitas=4"};
  ASSERT_EQ(runLote(study, dir.path()).status, 0);
  // The genuine design is kept to supply a valid first line below and to be put back after the
  // cases have replaced it.
  const std::string own = readFile(dir / "Potencia.csv.diseno");
  // Designs saved without running anything.
  auto saved = [&](const std::string& name, std::vector<std::string> words) {
    const auto r = runLote(joined(words, {"--controles", "--guardar-diseno", name}), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return readFile(dir / name);
  };
  const std::string threeGroups = saved("tres.diseno", joined(study, {"txtNumGrupos=3"}));
  const std::string otherTruth = saved("otra.diseno", joined(study, {"txtEffectSize(1)=3"}));
  const std::string otherRule = saved("sat.diseno", joined(study, {"optGradosLibertad(2)=1"}));
  const std::string mainWindow = saved("form1.diseno", {"carga-viral"});
  const std::string header = own.substr(0, own.find('\n') + 1);
  struct Case {
    std::string design;  // beside Potencia.csv
    std::string error;
  };
  // The first three cannot be accepted as designs for this window. The last three are well formed
  // but contradict the rows of Potencia.csv in groups, truth or degrees of freedom: the study has
  // two groups, the default effect of 1 and the classical rule.
  const Case cases[] = {
      {header + "# x\r\ntxtSdvEror=1\r\n",
       "Potencia.csv.diseno, línea 3: la ventana Form2 no tiene el control 'txtSdvEror'"},
      {"replica,grupo\r\n", "Potencia.csv.diseno, línea 1: no es un diseño de SimEnsayo"},
      {mainWindow, "Potencia.csv.diseno, línea 1: es un diseño de la ventana principal"},
      {threeGroups, "Potencia.csv.diseno es de 3 grupos y Potencia.csv compara 2: el diseño no es el de ese fichero"},
      {otherTruth,
       "Potencia.csv.diseno da una diferencia real de 3 al grupo 2 y Potencia.csv, 1: el diseño no es el de ese "
       "fichero"},
      {otherRule,
       "Potencia.csv.diseno es del análisis pendientes con grados de libertad satterthwaite y Potencia.csv, de "
       "pendientes con grados de libertad clasicos: el diseño no es el de ese fichero"},
  };
  for (const Case& c : cases) {
    // Only the design is replaced; the results stay those of the study, so each refusal is due to
    // the design alone.
    writeFile(dir / "Potencia.csv.diseno", c.design);
    const auto r = runLote({"resumen-potencia", "Potencia.csv"}, dir.path());
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Se ha producido el error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // The file has to go first, because a folder cannot be created over it.
  std::filesystem::remove(dir / "Potencia.csv.diseno");
  std::filesystem::create_directory(dir / "Potencia.csv.diseno");
  const auto folder = runLote({"resumen-potencia", "Potencia.csv"}, dir.path());
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("Potencia.csv.diseno: es una carpeta, no un diseño"), std::string::npos) << folder.err;

  // A design given with --diseno is the command line's: it goes over the
  // design beside, and its truth must be the files'.
  std::filesystem::remove(dir / "Potencia.csv.diseno");
  writeFile(dir / "Potencia.csv.diseno", own);
  // otra.diseno sets the effect to 3 while the rows hold 1. The genuine design lies beside the
  // results again, so the error shows that --diseno prevails over it.
  const auto given = runLote({"resumen-potencia", "--diseno", "otra.diseno", "Potencia.csv"}, dir.path());
  EXPECT_EQ(given.status, 1);
  EXPECT_NE(given.err.find("los textos dan una diferencia real de 3 al grupo 2 y los ficheros de resultados, 1"),
            std::string::npos)
      << given.err;
  // The typed effect prevails in turn over --diseno and brings the truth back to 1, so the same
  // design is now accepted.
  const auto agrees =
      runLote({"resumen-potencia", "--diseno", "otra.diseno", "txtEffectSize(1)=1", "Potencia.csv"}, dir.path());
  EXPECT_EQ(agrees.status, 0) << agrees.err;
  EXPECT_EQ(agrees.err,
            "simensayo-lote: textos del resumen: la línea de órdenes (txtEffectSize(1)), sobre otra.diseno "
            "(--diseno)\n");
}

// A study is of one analysis: the MMRM's shards give the whole study's
// summary; rows of another model or rule are refused, with or without their
// designs; files of before the analysis columns are of the slopes model with
// its classical df; texts given must name the files' analysis and truth.
TEST(PowerSummaryBatch, AStudyIsOfOneAnalysis) {
  TempDir dir;
  const std::vector<std::string> study = {"potencia",       "--semilla",        "5",
                                          "--sin-datos",    "txtNumReplicas=8", "txtNumGrupos=2",
                                          "txtNumCasos=10", "txtNumVisitas=4",  "txtEffectSize(1)=0,5"};
  // Two changes from the slopes study: the MMRM analysis and the Kenward-Roger degrees of freedom.
  // The case with c.csv below changes only the first, so that the rule alone differs.
  const std::vector<std::string> mmrm = joined(study, {"optAnalisis(2)=1", "optGradosLibertad(3)=1"});
  const auto whole = runLote(joined(mmrm, {"txtResultados=todo.csv"}), dir.path());
  ASSERT_EQ(whole.status, 0) << whole.err;
  runShard(dir, mmrm, "a.csv", "1-3");
  runShard(dir, mmrm, "b.csv", "4-8");
  const auto shards = runLote({"resumen-potencia", "b.csv", "a.csv"}, dir.path());
  ASSERT_EQ(shards.status, 0) << shards.err;
  EXPECT_EQ(shards.out, summaryOf(whole.out));
  EXPECT_NE(shards.out.find("Análisis: MMRM (visita categórica, covarianza no estructurada); grados de libertad: "
                            "Kenward-Roger\n"),
            std::string::npos)
      << shards.out;
  // The last of 4 visits is at time 6: a difference of 3 there.
  EXPECT_NE(shards.out.find("diferencia real (última visita)                  3\n"), std::string::npos) << shards.out;

  // Shards of another rule, without their designs: the rows tell.
  runShard(dir, joined(study, {"optAnalisis(2)=1"}), "c.csv", "4-8");
  std::filesystem::remove(dir / "c.csv.diseno");
  std::filesystem::remove(dir / "a.csv.diseno");
  const auto rule = runLote({"resumen-potencia", "a.csv", "c.csv"}, dir.path());
  EXPECT_EQ(rule.status, 1);
  EXPECT_NE(rule.err.find("c.csv, línea 2: la fila es del análisis mmrm con grados de libertad clasicos y las "
                          "anteriores, de mmrm con kenward_roger: no son réplicas del mismo análisis"),
            std::string::npos)
      << rule.err;

  // Files of twelve and of ten columns: the slopes model, with today's
  // files of it, and never with the MMRM's.
  runShard(dir, study, "hoy.csv", "1-2");
  std::filesystem::remove(dir / "hoy.csv.diseno");
  const std::vector<std::string> today = testing::crlfLines(readFile(dir / "hoy.csv"));
  // The header and one row for each of two replicates, as two groups make a single comparison. The
  // indexes 1 and 2 below depend on it.
  ASSERT_EQ(today.size(), 3u);
  // Cuts a row of 17 fields down to an older layout by removing from the last comma to the end,
  // once for each field: 5 times for 12 columns, 7 for 10. It works because the fields dropped are
  // the last ones and hold no commas themselves.
  auto older = [](const std::string& line, int columns) {
    std::string text = line;
    for (int drop = 17 - columns; drop > 0; --drop) text.erase(text.rfind(','));
    return text + "\r\n";
  };
  // Replicate 1 goes into the twelve-column file and replicate 2 into the ten-column one;
  // resto.csv adds 3-8, which makes the eight of the whole study.
  writeFile(dir / "doce.csv", std::string(kPowerResultsHeaderWithoutAnalysis) + "\r\n" + older(today[1], 12));
  writeFile(dir / "diez.csv", std::string(kPowerResultsHeaderWithoutTruth) + "\r\n" + older(today[2], 10));
  runShard(dir, study, "resto.csv", "3-8");
  // The effect is typed because the ten-column file carries no truth. It agrees with the 0.5 in
  // the other files, so it is not refused.
  const auto old =
      runLote({"resumen-potencia", "txtEffectSize(1)=0,5", "doce.csv", "diez.csv", "resto.csv"}, dir.path());
  EXPECT_EQ(old.status, 0) << old.err;
  const auto slopes = runLote(joined(study, {"txtResultados=pendientes.csv"}), dir.path());
  EXPECT_EQ(old.out, summaryOf(slopes.out));
  const auto mixed = runLote({"resumen-potencia", "a.csv", "doce.csv"}, dir.path());
  EXPECT_EQ(mixed.status, 1);
  EXPECT_NE(mixed.err.find("doce.csv, línea 2: la fila es del análisis pendientes con grados de libertad clasicos"),
            std::string::npos)
      << mixed.err;

  // Texts given, without designs: the files' analysis, and its truth (the
  // MMRM's reads the visits: 3 by default, so a difference of 1.5 at time 3).
  std::filesystem::remove(dir / "b.csv.diseno");
  struct Case {
    std::vector<std::string> texts;
    std::string error;  // empty: summarised
  };
  // The files' truth is 0.5 * 6 = 3, at the last of four visits. Typing the effect without the
  // visits gives 1.5 and is refused; adding txtNumVisitas=4 restores 3, even with no analysis
  // typed. Typing only the degrees of freedom leaves the analysis at the window's slopes model,
  // which contradicts the MMRM rows.
  const Case cases[] = {
      {{"optAnalisis(2)=1", "optGradosLibertad(3)=1"}, ""},
      {{"optAnalisis(2)=1", "optGradosLibertad(3)=1", "txtNumVisitas=4", "txtEffectSize(1)=0,5"}, ""},
      {{"optGradosLibertad(3)=1"},
       "los textos dan el análisis pendientes con grados de libertad kenward_roger y los ficheros de resultados, "
       "mmrm con grados de libertad kenward_roger"},
      {{"txtEffectSize(1)=0,5"},
       "los textos dan una diferencia real de 1.5 al grupo 2 y los ficheros de resultados, 3"},
      {{"txtNumVisitas=4", "txtEffectSize(1)=0,5"}, ""},
  };
  for (const Case& c : cases) {
    const auto r = runLote(joined(joined({"resumen-potencia"}, c.texts), {"b.csv", "a.csv"}), dir.path());
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << c.texts.back() << ": " << r.err;
      // Accepted texts must leave no mark on the table: it equals the whole study's, whichever of
      // them were typed.
      EXPECT_EQ(r.out, summaryOf(whole.out));
    } else {
      EXPECT_EQ(r.status, 1) << c.texts.back();
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace simensayo
