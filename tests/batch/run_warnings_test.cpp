// The batch command's warnings before a run: fields read as something else,
// --estricto, and replicates that share their patients.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;

// Each test runs the batch command in a temporary folder and checks what it says before working.
// The runs hand back warning lines in r.warnings and the rest of stderr in r.err, so a test can
// demand exact warnings and, separately, that nothing else was printed. A misread field lets a
// normal run go on with the value as read, whereas --estricto turns it into a refusal with status
// 2. The last test takes its command line from the README, so editing that example changes what is
// run.
struct WarningCase {
  std::vector<std::string> words;
  std::string warnings;  // stderr's warnings, all of them
};

TEST(RunWarnings, EachFieldReadAsSomethingElseIsOneLineAndTheRunGoesOn) {
  // Expected last when a field warning is also due, as in the simulacion case. Cases about a
  // single field set txtNumReplicas=1 to keep this line out; potencia with 2 replicates expects
  // none.
  const std::string shared =
      "simensayo-lote: aviso: las réplicas y los grupos comparten los efectos de los pacientes "
      "(chkEfectosIndependientes=0)\n";
  // The separator depends on the field as well as on --decimal: with a decimal comma the point is
  // dropped, so 8.34 becomes 834, yet txtNumCasos=1.000 is read with a point and gives 1.
  const WarningCase cases[] = {
      {{"modelo-general", "Mu=8.34", "txtNumReplicas=1"},
       "simensayo-lote: aviso: Mu=8.34 se lee como 834 (la coma es el separador decimal)\n"},
      {{"modelo-general", "txtNumCasos=1.000", "txtNumReplicas=1", "txtSdvError=abc"},
       "simensayo-lote: aviso: txtNumCasos=1.000 se lee como 1 (el punto es el separador decimal)\n"
       "simensayo-lote: aviso: txtSdvError=abc se lee como 0 (no empieza por un número)\n"},
      {{"modelo-general", "--decimal", ",", "chkModelMixte=0", "txtNumReplicas=1", "txtEffectSize(1)=1.5"},
       "simensayo-lote: aviso: txtEffectSize(1)=1.5 se lee como 15 (el separador decimal es ',')\n"},
      {{"modelo-general", "txtNumReplicas=3"}, shared},
      {{"modelo-general", "txtNumReplicas=3", "chkEfectosIndependientes=1"}, ""},
      {{"simulacion", "txtNumReplicas=2", "Mu=18.5"},
       "simensayo-lote: aviso: Mu=18.5 se lee como 185 (la coma es el separador decimal)\n" + shared},
      {{"carga-viral", "--decimal", ",", "txtNumReplicas=1", "txtFijaIntercept=8.34"},
       "simensayo-lote: aviso: txtFijaIntercept=8.34 se lee como 834 (la coma es el separador decimal)\n"},
      {{"scripts", "txtNumGrupos=2,7"}, "simensayo-lote: aviso: txtNumGrupos=2,7 se lee como 2 (solo se lee '2')\n"},
      {{"potencia", "--sin-datos", "txtNumReplicas=2", "txtNumGrupos=2", "txtNivel=0,05abc"},
       "simensayo-lote: aviso: txtNivel=0,05abc se lee como 0,05 (solo se lee '0,05')\n"},
  };
  for (const WarningCase& c : cases) {
    std::string shown;
    for (const auto& w : c.words) shown += w + " ";
    TempDir dir;
    std::vector<std::string> words = c.words;
    // The seed goes in after words[0], which must stay first because it is the order's name.
    words.insert(words.begin() + 1, {"--semilla", "3"});
    const auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 0) << shown << r.err;
    EXPECT_EQ(r.warnings, c.warnings) << shown;
    EXPECT_EQ(r.err, "") << shown;
  }
}

TEST(RunWarnings, TheWarningsChangeNoByte) {
  TempDir plain, warned;
  // 834 is what 8.34 is read as, so with the same seed both runs must produce identical output and
  // data.
  const auto a = runLote({"modelo-general", "--semilla", "5", "Mu=834"}, plain.path());
  const auto b = runLote({"modelo-general", "--semilla", "5", "Mu=8.34"}, warned.path());
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(readFile(plain / "Simulacion.txt"), readFile(warned / "Simulacion.txt"));
}

TEST(RunWarnings, StrictIsAUsageErrorBeforeAnyFileIsTouched) {
  // One folder serves all the refused runs, so a single one that opened either file would spoil
  // the old text checked after the loop.
  TempDir dir;
  testing::writeFile(dir / "Simulacion.txt", "lo que había\r\n");
  testing::writeFile(dir / "Potencia.csv", "lo que había\r\n");
  const std::vector<std::vector<std::string>> cases = {
      {"modelo-general", "--estricto", "Mu=8.34"},
      {"potencia", "--estricto", "txtNivel=0.05"},
      // The between-patient means and sds of formula 1.
      {"potencia", "--estricto", "txtSdv(0)=0.5"},
      {"potencia", "--estricto", "txtSdv(2)=0.5"},
      {"potencia", "--estricto", "txtMedia(0)=0.5"},
      {"modelo-general", "--estricto", "txtMedia(2)=0.5"},
      {"carga-viral", "--estricto", "--decimal", ".", "txtNumReplicas=1"},
  };
  for (const auto& words : cases) {
    const auto r = runLote(words, dir.path());
    EXPECT_EQ(r.status, 2) << words[0];
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("simensayo-lote: --estricto: no se ejecuta"), std::string::npos) << r.err;
    // The refusal is reported in r.err as an error, and no warning line accompanies it.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings;
  }
  // These checks must come before the strict run below, which succeeds and rewrites
  // Simulacion.txt.
  EXPECT_EQ(readFile(dir / "Simulacion.txt"), "lo que había\r\n");
  EXPECT_EQ(readFile(dir / "Potencia.csv"), "lo que había\r\n");
  // Nothing to warn about: strict runs as usual.
  const auto ok = runLote({"modelo-general", "--estricto", "--semilla", "1", "txtNumReplicas=1"}, dir.path());
  EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST(RunWarnings, HelpSaysWhatTheDecimalOptionSetsAndWhatStrictDoes) {
  TempDir dir;
  const auto r = runLote({"--help"}, dir.path());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--decimal ,|.       separador decimal de los números que se escriben"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("No es el de los textos"), std::string::npos);
  EXPECT_NE(r.out.find("--estricto"), std::string::npos);
}

// The README's first study example, word for word, runs with replicates of
// their own: no warning that they share patients.
TEST(RunWarnings, TheReadmesFirstStudyHasPatientsOfItsOwn) {
  std::istringstream readme(readFile(std::filesystem::path(SIMENSAYO_FIXTURES) / ".." / ".." / "README.md"));
  std::string line, command;
  bool inExample = false;
  while (std::getline(readme, line)) {
    // Only the first command after this heading counts; if the heading is reworded, command stays
    // empty and the assertion below fails.
    if (line.rfind("# A simulation study:", 0) == 0) inExample = true;
    if (!inExample || line.rfind("simensayo-lote", 0) != 0) continue;
    // Joins continued lines: while the command ends in a backslash, the condition reads the next
    // line and the body replaces the backslash with it. The end of the file also stops it.
    for (command = line; !command.empty() && command.back() == '\\' && std::getline(readme, line);)
      command = command.substr(0, command.size() - 1) + line;
    break;
  }
  ASSERT_FALSE(command.empty());
  std::istringstream split(command);
  std::vector<std::string> words;
  // Splits on whitespace without a shell, removing quotes only when they enclose a whole word:
  // 'Mu=8' becomes Mu=8, but a quoted value with a space inside would arrive as two words.
  for (std::string w; split >> w;) {
    if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') w = w.substr(1, w.size() - 2);
    words.push_back(w);
  }
  ASSERT_EQ(words[0], "simensayo-lote");
  // runLote takes the arguments alone, without the program's name.
  words.erase(words.begin());
  TempDir dir;
  const auto r = runLote(words, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.warnings, "") << command;
}

}  // namespace
}  // namespace simensayo
