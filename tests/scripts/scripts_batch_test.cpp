#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;

const char* const kNames[] = {"FuncioCondicio.vbs", "FuncioInicialitzacio.vbs",
                              "FuncioIteracio.vbs", "FuncioTempsSalt.vbs"};

std::string fixture(const std::string& name) {
  return readFile(std::filesystem::path(SIMENSAYO_FIXTURES) / "scripts" / name);
}

TEST(ScriptsBatch, DefaultsWriteTheExampleFilesIntoTheFolderAndPrintEveryField) {
  TempDir dir;
  std::filesystem::create_directory(dir / "out");
  auto r = runLote({"scripts", "--decimal", ",", "txtPath=" + (dir / "out").string() + "/"},
                   dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "txtAlfa=18\ntxtFijaVisita=3\ntxtParTrat(1)=0\ntxtParTrat(2)=1\ntxtParTrat(3)=0\n"
            "txtParTrat(4)=0\ntxtParTrat(5)=0\nSe ha generado correctamente el proceso\n");
  EXPECT_EQ(r.err, "");
  for (const char* name : kNames) EXPECT_EQ(readFile(dir / "out" / name), fixture(name)) << name;
}

TEST(ScriptsBatch, OutputFieldsSetBeforehandStandForAnEarlierCommand) {
  TempDir dir;
  auto r = runLote({"scripts", "--decimal", ",", "txtParTrat(4)=7,25", "Mu=8,34"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("txtAlfa=8,34\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("txtParTrat(3)=0\ntxtParTrat(4)=7,25\ntxtParTrat(5)=0\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(readFile(dir / "FuncioIteracio.vbs")
                .find("ElseIf k = 4 Then\r\n     VarPrinc = (8.34 + b0) + (3 + 7.25 + b1 )"),
            std::string::npos);
}

TEST(ScriptsBatch, AFolderWithoutItsFinalSeparatorPrefixesTheNames) {
  TempDir dir;
  std::filesystem::create_directory(dir / "ensayo");
  auto r = runLote({"scripts", "--decimal", ",", "txtPath=" + (dir / "ensayo").string()},
                   dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : kNames) {
    EXPECT_EQ(readFile(dir / (std::string("ensayo") + name)), fixture(name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "ensayo" / name)) << name;
  }
}

TEST(ScriptsBatch, TenVisitsWriteTwoFilesAndKeepTheEarlierIterationFile) {
  TempDir dir;
  testing::writeFile(dir / "FuncioIteracio.vbs", "copia anterior\r\n");
  auto r = runLote({"scripts", "--decimal", ",", "txtNumVisitas=10"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Se ha producido un error\n");
  EXPECT_EQ(readFile(dir / "FuncioCondicio.vbs"),
            "CurrentEntity.GetAttributeValue (\"visita\") < 11\r\n");
  EXPECT_EQ(readFile(dir / "FuncioInicialitzacio.vbs"), fixture("FuncioInicialitzacio.vbs"));
  EXPECT_EQ(readFile(dir / "FuncioIteracio.vbs"), "copia anterior\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "FuncioTempsSalt.vbs"));
}

TEST(ScriptsBatch, AMissingFolderFailsBeforeAnyFile) {
  TempDir dir;
  auto r = runLote({"scripts", "txtPath=" + (dir / "falta").string() + "/"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Se ha producido un error\n");
  for (const char* name : kNames) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace
}  // namespace simensayo
