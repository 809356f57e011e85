// simensayo-lote end to end: words in, exit status, streams and files out.

#include <gtest/gtest.h>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::readFile;
using testing::runLote;
using testing::TempDir;

// Looks for a few words of the help and not its full text, so rewording it does not break the
// test.
TEST(Batch, HelpListsTheOrders) {
  TempDir dir;
  auto r = runLote({"--help"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("modelo-general"), std::string::npos);
  EXPECT_NE(r.out.find("simulacion"), std::string::npos);
  EXPECT_NE(r.out.find("--semilla"), std::string::npos);
}

// Mistakes in the words themselves give status 2, unlike failures of a run, which give 1. The
// cases cover a missing or unknown order, controls that do not exist or refuse the value, and
// options that are unknown, incomplete or badly valued. A control of another window is refused
// too, as txtNumVariables is for simulacion.
TEST(Batch, WrongWordsExitWith2AndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"no-such-order"},
      {"modelo-general", "txtNoExiste=1"},
      {"modelo-general", "=1"},
      {"modelo-general", "txtVisita(10)=1"},
      {"modelo-general", "chkCV=3"},
      {"modelo-general", "optTipusMatriu(1)=2"},
      {"modelo-general", "--decimal", ";"},
      {"modelo-general", "--semilla", "x"},
      {"modelo-general", "--semilla"},
      {"modelo-general", "--desconocida"},
      {"simulacion", "txtNumVariables=3"},
  };
  for (const auto& words : cases) {
    // A new folder for each case keeps a file written by one from being blamed on the next.
    TempDir dir;
    auto r = runLote(words, dir.path());
    std::string shown;
    for (const auto& w : words) shown += w + " ";
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(r.err.find("simensayo-lote: "), std::string::npos) << shown;
    EXPECT_TRUE(r.out.empty()) << shown;
    EXPECT_FALSE(std::filesystem::exists(dir / "Simulacion.txt")) << shown;
  }
}

TEST(Batch, ControlsListTheWindowWithTheAssignmentsApplied) {
  TempDir dir;
  auto r = runLote({"modelo-general", "--controles", "txtNumCasos=7", "optTipusMatriu(1)=1"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("txtNumCasos=7\n"), std::string::npos);
  EXPECT_NE(r.out.find("Mu=8,34\n"), std::string::npos);
  // Setting the first option button to 1 also clears the second, which was not assigned: the two
  // act as one exclusive group.
  EXPECT_NE(r.out.find("optTipusMatriu(1)=1\noptTipusMatriu(2)=0\n"), std::string::npos);
  EXPECT_NE(r.out.find("txtVisita(9)=24\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "Simulacion.txt"));
}

TEST(Batch, GeneralModelWritesTheFileAndPrintsTheVisitSlope) {
  TempDir dir;
  auto r = runLote({"modelo-general", "--semilla", "3", "--decimal", ",", "txtVisita(1)=2"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The printed slope depends on txtVisita(1), here 2; a zero there ends in the division by zero
  // checked in the failure table below.
  EXPECT_EQ(r.out, "txtFijaVisita=1,5\n");
  std::vector<std::string> l = crlfLines(readFile(dir / "Simulacion.txt"));
  // Two heading lines come first, with the column names in the second, and 300 data lines follow.
  ASSERT_EQ(l.size(), 302u);
  EXPECT_EQ(l[1], "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE ");
}

TEST(Batch, SimulationPrintsTheSuccessMessageAfterTheOutputs) {
  TempDir dir;
  auto r = runLote({"simulacion", "--semilla", "3", "--decimal", ","}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "txtFijaVisita=3\nSe ha generado correctamente la simulación\n");
  // Again two heading lines, then 1500 data lines.
  EXPECT_EQ(crlfLines(readFile(dir / "Simulacion.txt")).size(), 1502u);
}

TEST(Batch, TheSameSeedGivesTheSameBytesAndAnotherSeedOthers) {
  TempDir dir;
  // Each run writes under its own name in the shared folder, so equal contents cannot come from
  // reading one file twice.
  auto run = [&](const std::string& seed, const std::string& file) {
    auto r = runLote({"modelo-general", "--semilla", seed, "--decimal", ".", "txtBaseDatos=" + file}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return readFile(dir / file);
  };
  std::string a = run("11", "a.txt"), b = run("11", "b.txt"), c = run("12", "c.txt");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // A decimal point in the data shows that --decimal took effect.
  EXPECT_NE(a.find('.'), std::string::npos);
}

// Each process starts its random source from the clock: the viral load, which
// never reseeds, with its random effects held at zero leaves only the
// measurement errors to tell two runs apart.
TEST(Batch, WithoutASeedEveryRunDiffers) {
  const std::vector<std::string> cases[] = {
      {"modelo-general"},
      {"simulacion"},
      {"carga-viral", "txtSdv(1)=0", "txtSdv(2)=0", "txtSdv(3)=0"},
  };
  for (const auto& words : cases) {
    TempDir dir;
    std::string files[2];
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> args = words;
      args.push_back("txtBaseDatos=run" + std::to_string(i) + ".txt");
      auto r = runLote(args, dir.path());
      ASSERT_EQ(r.status, 0) << words[0] << ": " << r.err;
      files[i] = readFile(dir / ("run" + std::to_string(i) + ".txt"));
    }
    // Ensures that the files compared hold data beyond their heading lines, so that the difference
    // below is one between simulated values.
    EXPECT_GT(crlfLines(files[0]).size(), 2u) << words[0];
    EXPECT_NE(files[0], files[1]) << words[0];
  }
}

// An earlier data file is put in place first, which tells a run that failed before opening its
// output from one that failed while writing. An empty fileAfter means the old bytes must survive;
// any other text means the file was replaced and holds its heading lines alone.
TEST(Batch, ARunFailureExitsWith1AndShowsTheError) {
  struct Case {
    std::vector<std::string> words;
    std::string description;
    std::string fileAfter;  // "" untouched
  } cases[] = {
      {{"modelo-general", "txtNumGrupos=0"}, "Subíndice fuera del intervalo", ""},
      {{"modelo-general", "txtVisita(1)=0"}, "División por cero", ""},
      {{"modelo-general", "txtNumCasos=2000000000"}, "Memoria insuficiente", ""},
      // Certain from the texts before the first line: the file is untouched;
      // a draw beyond the range at the first line keeps its place.
      {{"modelo-general", "txtNumReplicas=40000"}, "Desbordamiento", ""},
      {{"modelo-general", "txtSdvError=1e308"}, "Desbordamiento", "headers"},
      {{"simulacion", "txtBaseDatos=no/such/folder/x.txt"}, "ruta de acceso", ""},
      {{"simulacion", "txtCov(2)=0.5"}, "no es una matriz de covarianzas", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing::writeFile(dir / "Simulacion.txt", "earlier\r\n");
    auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, 1) << c.words[1];
    // Searching backwards from position 0 can match at the start and nowhere else, so this tests
    // that the message begins with the prefix.
    EXPECT_EQ(r.err.rfind("Se ha producido el error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.description), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.words[1];
    std::string after = readFile(dir / "Simulacion.txt");
    if (c.fileAfter.empty()) {
      EXPECT_EQ(after, "earlier\r\n") << c.words[1];
    } else {
      // The two lines are the headings: the overflow comes at the first data line, after they were
      // written and before any value was.
      EXPECT_EQ(crlfLines(after).size(), 2u) << c.words[1];
    }
  }
}

}  // namespace
}  // namespace simensayo
