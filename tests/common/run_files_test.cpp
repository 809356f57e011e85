#include "common/run_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/run_error.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

Text path(const TempDir& dir, const char* name) { return fromUtf8((dir / name).string()); }

// Taken, then committed: every file is emptied and written, the whole one
// with its bytes; abandoned: every file as it was, and one that taking made
// is gone again.
TEST(RunFiles, CommittedFilesAreWrittenAndAbandonedOnesLeftAsTheyWere) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    TempDir dir;
    writeFile(dir / "d.txt", "ANTES\r\n");
    {
      RunFiles files(localFileSystem());
      TextFile data(files.take(path(dir, "d.txt"), u"txtBaseDatos"));
      TextFile results(files.take(path(dir, "nuevo.csv"), u"txtResultados"));
      files.takeWhole(path(dir, "nuevo.csv.diseno"), u"txtResultados", u"el diseño", "DISEÑO\r\n");
      EXPECT_EQ(readFile(dir / "d.txt"), "ANTES\r\n");  // taken, not emptied
      data.writeLine(std::string_view("linea"));
      results.writeLine(std::string_view("fila"));
      if (!commit) files.abandon();
      data.close();
      results.close();
    }
    EXPECT_EQ(readFile(dir / "d.txt"), commit ? "linea\r\n" : "ANTES\r\n");
    EXPECT_EQ(std::filesystem::exists(dir / "nuevo.csv"), commit);
    EXPECT_EQ(std::filesystem::exists(dir / "nuevo.csv.diseno"), commit);
    if (commit) {
      EXPECT_EQ(readFile(dir / "nuevo.csv"), "fila\r\n");
      EXPECT_EQ(readFile(dir / "nuevo.csv.diseno"), "DISEÑO\r\n");
    }
  }
}

// Files dropped before anything was written (a run refused after taking
// them): none is emptied.
TEST(RunFiles, FilesClosedBeforeTheFirstByteAreNotEmptied) {
  TempDir dir;
  writeFile(dir / "d.txt", "ANTES\r\n");
  {
    RunFiles files(localFileSystem());
    TextFile data(files.take(path(dir, "d.txt"), u"txtBaseDatos"));
  }
  EXPECT_EQ(readFile(dir / "d.txt"), "ANTES\r\n");
}

// Two names of one file, whichever way, are a clash said for what it is,
// naming the field of the second; devices are shared, never a clash.
TEST(RunFiles, TwoNamesOfOneFileAreRefusedBeforeAnyIsTouched) {
  TempDir dir;
  writeFile(dir / "d.txt", "ANTES\r\n");
  std::filesystem::create_symlink("d.txt", dir / "enlace");
  std::filesystem::create_hard_link(dir / "d.txt", dir / "duro");
  std::filesystem::create_directory(dir / "sub");
  for (const std::string& other : {(dir / "d.txt").string(), (dir / "sub" / ".." / "d.txt").string(),
                                   (dir / "enlace").string(), (dir / "duro").string()}) {
    SCOPED_TRACE(other);
    RunFiles files(localFileSystem());
    TextFile data(files.take(path(dir, "d.txt"), u"txtBaseDatos"));
    try {
      files.take(fromUtf8(other), u"txtResultados");
      ADD_FAILURE() << "taken";
    } catch (const RunError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::PathFileAccess);
      EXPECT_EQ(e.control(), u"txtResultados");
      EXPECT_EQ(toUtf8(e.description()), "Error de acceso a la ruta o al archivo: '" + other +
                                             "' (txtResultados) es el mismo archivo que '" + (dir / "d.txt").string() +
                                             "' (txtBaseDatos)");
    }
  }
  EXPECT_EQ(readFile(dir / "d.txt"), "ANTES\r\n");
  RunFiles devices(localFileSystem());
  TextFile a(devices.take(u"/dev/null", u"txtBaseDatos"));
  TextFile b(devices.take(u"/dev/null", u"txtResultados"));
}

}  // namespace
}  // namespace simensayo
