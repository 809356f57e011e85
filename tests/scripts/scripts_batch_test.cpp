#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;

// The ten-visit test finds the first two of these written and the last two untouched.
const char* const kNames[] = {"FuncioCondicio.vbs", "FuncioInicialitzacio.vbs", "FuncioIteracio.vbs",
                              "FuncioTempsSalt.vbs"};

std::string fixture(const std::string& name) {
  return readFile(std::filesystem::path(SIMENSAYO_FIXTURES) / "scripts" / name);
}

TEST(ScriptsBatch, DefaultsWriteTheExampleFilesIntoTheFolderAndPrintEveryField) {
  TempDir dir;
  // The folder has to exist before the run, because a missing one makes the command fail. The
  // final "/" in txtPath matters too: the path is put before each name as it stands.
  std::filesystem::create_directory(dir / "out");
  auto r = runLote({"scripts", "--decimal", ",", "txtPath=" + (dir / "out").string() + "/"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "txtAlfa=18\ntxtFijaVisita=3\ntxtParTrat(1)=0\ntxtParTrat(2)=1\ntxtParTrat(3)=0\n"
            "txtParTrat(4)=0\ntxtParTrat(5)=0\nSe ha generado correctamente el proceso\n");
  EXPECT_EQ(r.err, "");
  for (const char* name : kNames) EXPECT_EQ(readFile(dir / "out" / name), fixture(name)) << name;
}

TEST(ScriptsBatch, OutputFieldsSetBeforehandStandForAnEarlierCommand) {
  TempDir dir;
  // With the default groups the run fills only the first slopes, so a value given for
  // txtParTrat(4) survives and is used like one left by a previous run. Mu comes out as txtAlfa.
  auto r = runLote({"scripts", "--decimal", ",", "txtParTrat(4)=7,25", "Mu=8,34"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("txtAlfa=8,34\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("txtParTrat(3)=0\ntxtParTrat(4)=7,25\ntxtParTrat(5)=0\n"), std::string::npos) << r.out;
  // The script takes decimal points whatever the window's separator: 8,34 and 7,25 become 8.34 and
  // 7.25. The 3 between them is txtFijaVisita.
  EXPECT_NE(
      readFile(dir / "FuncioIteracio.vbs").find("ElseIf k = 4 Then\r\n     VarPrinc = (8.34 + b0) + (3 + 7.25 + b1 )"),
      std::string::npos);
}

// Texts too long to live inside the string object itself: a slope of 1/3, a
// seven-digit integer, values with an exponent, a long Mu and a txtParTrat
// element kept from an earlier command. Every one is printed as the window
// holds it, under either separator.
TEST(ScriptsBatch, LongOutputTextsArePrintedExactly) {
  struct Case {
    std::string decimal;
    std::vector<std::string> assignments;
    std::string out;
  } cases[] = {
      {",",
       {"txtVisita(1)=3", "txtEffectSize(1)=1"},
       "txtAlfa=18\ntxtFijaVisita=1\ntxtParTrat(1)=0\ntxtParTrat(2)=0,3333333\n"
       "txtParTrat(3)=0\ntxtParTrat(4)=0\ntxtParTrat(5)=0\n"},
      {",",
       {"txtVisita(1)=3", "txtEffectSize(0)=1", "txtEffectSize(1)=-3703701", "txtEffectSize(2)=37037034",
        "txtEffectSize(3)=0,000001", "txtNumGrupos=4", "txtParTrat(5)=7,250000", "txtEfectoMedioVisita(1)=-1",
        "Mu=1234,56789012"},
       "txtAlfa=1234,56789012\ntxtFijaVisita=-0,3333333\ntxtParTrat(1)=0,3333333\n"
       "txtParTrat(2)=-1234567\ntxtParTrat(3)=1,234568E+07\ntxtParTrat(4)=3,333333E-07\n"
       "txtParTrat(5)=7,250000\n"},
      {".",
       {"txtVisita(1)=3", "txtEffectSize(0)=1", "txtEffectSize(1)=-3703701", "txtEffectSize(2)=37037034",
        "txtEffectSize(3)=0,000001", "txtNumGrupos=4", "txtParTrat(5)=7,250000", "txtEfectoMedioVisita(1)=-1"},
       "txtAlfa=18\ntxtFijaVisita=-0.3333333\ntxtParTrat(1)=0.3333333\n"
       "txtParTrat(2)=-1234567\ntxtParTrat(3)=1.234568E+07\ntxtParTrat(4)=3.333333E-07\n"
       "txtParTrat(5)=7,250000\n"},
      {".",
       {"txtParTrat(3)=-0,00000000000000000000001234567890123456789", "txtParTrat(4)=7,250000"},
       "txtAlfa=18\ntxtFijaVisita=3\ntxtParTrat(1)=0\ntxtParTrat(2)=1\n"
       "txtParTrat(3)=-0,00000000000000000000001234567890123456789\ntxtParTrat(4)=7,250000\n"
       "txtParTrat(5)=0\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"scripts", "--decimal", c.decimal};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    auto r = runLote(args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out + "Se ha generado correctamente el proceso\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(ScriptsBatch, AFolderWithoutItsFinalSeparatorPrefixesTheNames) {
  TempDir dir;
  std::filesystem::create_directory(dir / "ensayo");
  auto r = runLote({"scripts", "--decimal", ",", "txtPath=" + (dir / "ensayo").string()}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : kNames) {
    // The files land beside the folder, as in ensayoFuncioCondicio.vbs, and the folder itself gets
    // none of them.
    EXPECT_EQ(readFile(dir / (std::string("ensayo") + name)), fixture(name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "ensayo" / name)) << name;
  }
}

TEST(ScriptsBatch, TenVisitsWriteTwoFilesAndKeepTheEarlierIterationFile) {
  TempDir dir;
  // An earlier file with known contents shows whether the failing run opened it for writing; an
  // emptied or partial file would differ.
  testing::writeFile(dir / "FuncioIteracio.vbs", "copia anterior\r\n");
  auto r = runLote({"scripts", "--decimal", ",", "txtNumVisitas=10"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // A failed run prints no fields, even though two scripts are already on disk.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Se ha producido un error\n");
  // The loop's limit is the number of visits plus one, so 10 gives 11.
  EXPECT_EQ(readFile(dir / "FuncioCondicio.vbs"), "CurrentEntity.GetAttributeValue (\"visita\") < 11\r\n");
  EXPECT_EQ(readFile(dir / "FuncioInicialitzacio.vbs"), fixture("FuncioInicialitzacio.vbs"));
  EXPECT_EQ(readFile(dir / "FuncioIteracio.vbs"), "copia anterior\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "FuncioTempsSalt.vbs"));
}

// Code in a field fails with the field named, even under --estricto and from a
// design file, and no script is written.
TEST(ScriptsBatch, CodeInAFieldIsRefusedNamingIt) {
  TempDir dir;
  auto typed = runLote({"scripts", "--decimal", ",", "Mu=8,34\nWScript.Echo 1"}, dir.path());
  EXPECT_EQ(typed.status, 1);
  EXPECT_EQ(typed.out, "");
  EXPECT_EQ(typed.err,
            "Se ha producido un error: No coinciden los tipos: Mu no es un número, y en los scripts ese texto "
            "sería código: solo se admite un número\n");
  auto strict = runLote({"scripts", "--estricto", "txtSdv(0)=0 : Run \"x\""}, dir.path());
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("txtSdv(0) no es un número"), std::string::npos) << strict.err;
  for (const char* name : kNames) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;

  ASSERT_EQ(runLote({"scripts", "--guardar-diseno", "d.diseno", "txtPath=no/"}, dir.path()).status, 1);
  std::string design = readFile(dir / "d.diseno");
  const size_t mu = design.find("\r\nMu=18\r\n");
  ASSERT_NE(mu, std::string::npos);
  design.replace(mu, 9, "\r\nMu=18 : Run \"x\"\r\n");
  testing::writeFile(dir / "d.diseno", design);
  auto fromDesign = runLote({"scripts", "--diseno", "d.diseno", "txtPath="}, dir.path());
  EXPECT_EQ(fromDesign.status, 1);
  EXPECT_NE(fromDesign.err.find("Mu no es un número"), std::string::npos) << fromDesign.err;
  for (const char* name : kNames) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

TEST(ScriptsBatch, AMissingFolderFailsBeforeAnyFile) {
  TempDir dir;
  auto r = runLote({"scripts", "txtPath=" + (dir / "falta").string() + "/"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Se ha producido un error\n");
  // Nothing may fall back to the working folder when txtPath can't be used.
  for (const char* name : kNames) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace
}  // namespace simensayo
