// --lectura punto end to end: numbers written with a point run as the
// window's texts do, byte for byte, in every order; anything else is a usage
// error that names the field and writes nothing; designs record the option.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;

// The first list is taken by value, so the caller's words stay as they are and can be reused for a
// second run. The second list goes after it, which keeps the order's name as the first word.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every file a run left in its folder but the designs, by name.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
  // Keyed by name because a directory is walked in no fixed order; two folders can then be matched
  // file by file. Subfolders are not entered.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // Designs are left out because they record the texts as given and the reading option, which
    // differ between the two runs even when the results agree.
    if (name.find(".diseno") == std::string::npos) files[name] = readFile(e.path());
  }
  return files;
}

// One design written two ways. The two lists need not set the same fields: a field that one of
// them leaves out takes its default, which must then equal the number the other one gives.
struct SameRun {
  const char* name;
  std::vector<std::string> words;   // the order and what both runs share
  std::vector<std::string> window;  // the texts as the window reads them
  std::vector<std::string> point;   // the same numbers as a program writes them
};

// The point texts vary in form on purpose: 1.25e0 is 1,25, 3e1 is 30, .3 is 0,3 and 4.0 is the
// whole number 4. Under the decimal point, the window texts of formula 3 still write
// txtCorrelacion(1) as 0,9 but txtEffectSize(1) as 0.75; the next row gives the effect size as
// 0,75 under the comma. In the viral row 821E-3 and 19E-3 are given to the window run only, so the
// point run has to reach the same numbers from its defaults.
const std::vector<SameRun> kSameRuns = {
    {"formula 1, with the defaults as well",
     {"modelo-general", "--semilla", "7"},
     {"Mu=9,5", "txtSdvError=1,25", "txtAbanonosGenerales=12,5", "txtNumCasos=30", "txtCov(2)=0,3"},
     {"Mu=9.5", "txtSdvError=1.25e0", "txtAbanonosGenerales=12.5", "txtNumCasos=3e1", "txtCov(2)=.3"}},
    {"formula 1, covariances, rates by group and visit",
     {"modelo-general", "--semilla", "2", "--decimal", ".", "optTipusMatriu(1)=1", "txtNumGrupos=3"},
     {"txtSdv(0)=0,05", "txtSdv(2)=0,5", "txtAbandonoGrupo(2)=7,5", "txtAbandonoVisita(2)=1,5", "txtVisita(2)=2,5"},
     {"txtSdv(0)=0.05", "txtSdv(2)=5e-1", "txtAbandonoGrupo(2)=7.5", "txtAbandonoVisita(2)=1.5", "txtVisita(2)=2.5"}},
    {"formula 3: the effect sizes read regionally",
     {"modelo-general", "--semilla", "4", "--decimal", ".", "chkModelMixte=0", "txtNumGrupos=3"},
     {"txtEffectSize(1)=0.75", "txtEffectSize(2)=-1.5", "txtCorrelacion(1)=0,9", "txtSdvModel=1,5"},
     {"txtEffectSize(1)=0.75", "txtEffectSize(2)=-1.5", "txtCorrelacion(1)=0.9", "txtSdvModel=1.5"}},
    {"formula 3 under a decimal comma",
     {"modelo-general", "--semilla", "4", "--decimal", ",", "chkModelMixte=0", "txtNumGrupos=2"},
     {"txtEffectSize(1)=0,75"},
     {"txtEffectSize(1)=0.75"}},
    {"the viral load, read both ways, with a decimal point",
     {"carga-viral", "--semilla", "3", "--decimal", "."},
     // No text with a separator reads as the same number both ways here.
     {"txtSdv(1)=25E-3", "txtSdv(2)=821E-3", "txtSdv(3)=19E-3", "txtSdv(0)=252E-2", "txtMedia(0)=5E-1",
      "txtFijaIntercept=8,5", "txtCov(2)=0,2"},
     {"txtSdv(1)=0.025", "txtSdv(0)=2.52", "txtMedia(0)=0.5", "txtFijaIntercept=8.5", "txtCov(2)=0.2"}},
    {"the scripts",
     {"scripts", "--semilla", "5"},
     {"Mu=17,5", "txtNumVisitas=4", "txtSdvError=1,5"},
     {"Mu=17.5", "txtNumVisitas=4.0", "txtSdvError=1.5"}},
    {"a power study",
     {"potencia", "--semilla", "3", "--decimal", ",", "txtNumGrupos=2", "txtNumCasos=12", "txtNumReplicas=4",
      "txtNumVisitas=4", "--resumen-csv", "resumen.csv"},
     {"txtEffectSize(1)=0,5", "txtNivel=0,1", "txtAbanonosGenerales=5,5"},
     {"txtEffectSize(1)=0.5", "txtNivel=0.1", "txtAbanonosGenerales=5.5"}},
    {"a power curve",
     {"tamano-muestral", "--semilla", "5", "txtNumGrupos=2", "txtNumVisitas=4", "txtNumReplicas=20",
      "txtAbanonosGenerales=0", "txtCurva=curva.csv"},
     {"txtEffectSize(1)=0,8", "txtPotenciaObjetivo=0,7", "txtTamanos=10; 30"},
     {"txtEffectSize(1)=0.8", "txtPotenciaObjetivo=0.7", "txtTamanos=1e1;30.0"}},
};

TEST(PointReadingBatch, RunsAsTheWindowsTextsDoInEveryOrder) {
  for (const SameRun& c : kSameRuns) {
    SCOPED_TRACE(c.name);
    // Each run gets its own folder because both write under the same file names.
    TempDir windowDir, pointDir;
    const auto window = runLote(with(c.words, c.window), windowDir.path());
    // The reading option goes between the shared words and the fields. The shared words are read
    // under it too, so they hold only texts that mean the same both ways, such as whole numbers.
    const auto point = runLote(with(with(c.words, {"--lectura", "punto"}), c.point), pointDir.path());
    ASSERT_EQ(window.status, 0) << window.err;
    ASSERT_EQ(point.status, 0) << point.err;
    EXPECT_EQ(point.out, window.out);
    EXPECT_EQ(point.err, window.err);
    const auto files = filesIn(pointDir.path()), expected = filesIn(windowDir.path());
    // Without this, two runs that wrote nothing would pass as equal.
    EXPECT_FALSE(files.empty());
    // Equal counts, with each expected name found below, mean that neither run has a file the
    // other lacks.
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      const auto f = files.find(name);
      ASSERT_NE(f, files.end()) << name;
      // Compared as a condition so that a failure prints the file's name and not the whole of both
      // files.
      EXPECT_TRUE(f->second == bytes) << name << " differs";
    }
  }
}

TEST(PointReadingBatch, ASummaryOfAStudyReadsItsDesign) {
  TempDir dir;
  // The seed and sizes are shared, so the studies below differ only in how their numbers are
  // written and in what they name their outputs.
  const std::vector<std::string> study = {"potencia",         "--semilla",      "3", "txtNumGrupos=2", "txtNumCasos=12",
                                          "txtNumReplicas=4", "txtNumVisitas=4"};
  // Both studies run in one folder, so each names its own results and data files.
  ASSERT_EQ(runLote(with(study, {"--lectura", "punto", "txtEffectSize(1)=0.5", "txtNivel=0.1",
                                 "txtResultados=punto.csv", "txtBaseDatos=punto.txt"}),
                    dir.path())
                .status,
            0);
  ASSERT_EQ(
      runLote(with(study, {"txtEffectSize(1)=0,5", "txtNivel=0,1", "txtResultados=coma.csv", "txtBaseDatos=coma.txt"}),
              dir.path())
          .status,
      0);
  // The design lies beside the results, under their full name with .diseno added.
  const std::string design = readFile(dir / "punto.csv.diseno");
  EXPECT_NE(design.find("--lectura=punto\r\n"), std::string::npos);
  EXPECT_NE(design.find("txtEffectSize(1)=0.5\r\n"), std::string::npos);
  // Mu was not among the words: defaults are recorded with a point as well, or the design could
  // not be read back under its own option.
  EXPECT_NE(design.find("Mu=8.34\r\n"), std::string::npos);
  // The summary gets no reading option here, though the two designs beside the results are written
  // differently. The comma study's output is the reference for the rest of the test.
  const auto fromPoint = runLote({"resumen-potencia", "punto.csv"}, dir.path());
  const auto fromComma = runLote({"resumen-potencia", "coma.csv"}, dir.path());
  ASSERT_EQ(fromPoint.status, 0) << fromPoint.err;
  EXPECT_EQ(fromPoint.out, fromComma.out);
  // Shards of one study, one written each way, sum.
  ASSERT_EQ(runLote(with(study, {"--lectura", "punto", "--replicas", "1-2", "txtEffectSize(1)=0.5", "txtNivel=0.1",
                                 "txtResultados=a.csv", "--sin-datos"}),
                    dir.path())
                .status,
            0);
  // Replicates 1-2 and 3-4 together make up the 4 of txtNumReplicas, with no overlap, so their
  // joint summary must equal that of the whole study.
  ASSERT_EQ(runLote(with(study, {"--replicas", "3-4", "txtEffectSize(1)=0,5", "txtNivel=0,1", "txtResultados=b.csv",
                                 "--sin-datos"}),
                    dir.path())
                .status,
            0);
  const auto both = runLote({"resumen-potencia", "--lectura", "punto", "a.csv", "b.csv"}, dir.path());
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, fromComma.out);
  // The design runs again as it was written, with the option it records.
  const auto again = runLote(
      {"potencia", "--diseno", "punto.csv.diseno", "txtResultados=otra.csv", "txtBaseDatos=otra.txt"}, dir.path());
  // Only the output names are given anew, which keeps punto.csv intact for the comparison below.
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(dir / "otra.csv"), readFile(dir / "punto.csv"));
}

TEST(PointReadingBatch, ShowsAndSavesTheDefaultsWithAPoint) {
  TempDir dir;
  const auto r =
      runLote({"modelo-general", "--lectura", "punto", "--controles", "txtCov(2)=0.25", "--guardar-diseno", "d.diseno"},
              dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The line end in each text fixes where the value stops, so 0.0250 would not pass for 0.025.
  // File names and empty fields must come through unchanged. The listing ends its lines with \n,
  // the saved design with \r\n.
  for (const char* line : {"Mu=8.34\n", "txtSdv(0)=0.025\n", "txtCov(2)=0.25\n", "txtNumCasos=10\n",
                           "txtBaseDatos=Simulacion.txt\n", "txtAbandonoGrupo(1)=\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  const std::string design = readFile(dir / "d.diseno");
  EXPECT_NE(design.find("--lectura=punto\r\n"), std::string::npos);
  EXPECT_NE(design.find("txtSdv(0)=0.025\r\n"), std::string::npos);
  const auto listed = runLote({"potencia", "--lectura", "punto", "--controles"}, dir.path());
  EXPECT_NE(listed.out.find("txtNivel=0.05\n"), std::string::npos);
  EXPECT_NE(listed.out.find("txtPotenciaObjetivo=0.8\n"), std::string::npos);
  // The list keeps its semicolons and spaces; only the decimal sign depends on the reading.
  EXPECT_NE(listed.out.find("txtTamanos=10; 20; 30; 40; 50; 60; 80; 100\n"), std::string::npos);
}

TEST(PointReadingBatch, AnythingElseIsAUsageErrorNamingTheFieldBeforeAnyFile) {
  // The second field is a fragment to be found in stderr, not the whole message.
  struct Case {
    std::vector<std::string> words;
    const char* said;
  };
  // Counts are judged by value, not by form: 4.0 and 3e1 pass in the runs above, while 2.5, 3.5
  // and 20.5 are refused here. Empty text, a leading space, a percent sign and a grouped 1.000,5
  // are refused too.
  const Case cases[] = {
      {{"modelo-general", "Mu=8,34"}, "Mu='8,34' no es un número escrito con punto decimal"},
      {{"modelo-general", "txtSdvError=1.000,5"}, "txtSdvError='1.000,5'"},
      {{"modelo-general", "txtMediaError=abc"}, "txtMediaError='abc'"},
      {{"modelo-general", "txtMediaError="}, "txtMediaError=''"},
      {{"modelo-general", "txtNumReplicas=2.5"}, "txtNumReplicas='2.5' no es un número entero"},
      {{"modelo-general", "txtCV=5,5"}, "txtCV='5,5'"},  // read by no run of the window as it stands
      {{"potencia", "txtNivel=0,05"}, "txtNivel='0,05'"},
      {{"tamano-muestral", "txtTamanos=10; 20.5"}, "el tamaño '20.5' no es un número entero"},
      {{"carga-viral", "txtFijaIntercept= 8.34"}, "txtFijaIntercept=' 8.34'"},
      {{"scripts", "txtNumVisitas=3.5"}, "txtNumVisitas='3.5' no es un número entero"},
      {{"resumen-potencia", "txtNivel=5%", "r.csv"}, "txtNivel='5%'"},
      {{"modelo-general", "--lectura", "coma"}, "--lectura admite punto, no 'coma'"},
      {{"modelo-general", "--lectura"}, "--lectura necesita un valor"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Gives the summary case a results file to name, and gives each case a file that must be the
    // only one left.
    testing::writeFile(dir / "r.csv", "");
    std::vector<std::string> words = c.words;
    // The cases about the option itself run as they stand; adding it again would supply the value
    // that the last one leaves out.
    if (std::find(words.begin(), words.end(), "--lectura") == words.end())
      words = with(words, {"--lectura", "punto", "--guardar-diseno", "d.diseno", "--resumen-csv", "s.csv"});
    // These orders run without the summary file. Its two words were added last, so erasing to the
    // end removes just them; where they were not added, find returns the end and nothing is
    // erased.
    if (words[0] == "modelo-general" || words[0] == "carga-viral" || words[0] == "scripts")
      words.erase(std::find(words.begin(), words.end(), "--resumen-csv"), words.end());
    const auto r = runLote(words, dir.path());
    // Status 2 marks a usage error, as against 1 for a run that fails.
    EXPECT_EQ(r.status, 2) << words[0] << " " << words[1];
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    // Neither the design nor the summary file asked for, nor an output under its default name, may
    // exist: the texts have to be checked before the first file is opened.
    EXPECT_EQ(left, std::vector<std::string>{"r.csv"}) << words[0] << " " << words[1];
  }
}

}  // namespace
}  // namespace simensayo
