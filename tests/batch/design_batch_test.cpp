// Designs in the batch command end to end: a run saved with --guardar-diseno
// and run again with --diseno writes the same bytes, potencia leaves the
// design that repeats it beside its results, and a design that cannot be
// taken stops the command before any file is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::readFile;
using testing::runLote;
using testing::TempDir;
namespace fs = std::filesystem;

// Takes its first list by value, so the caller's stays as it was and can be extended again for
// another run.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every file of a folder but `except`, by name.
std::map<std::string, std::string> filesOf(const fs::path& folder, const std::string& except = "") {
  // Keyed by bare name, without the folder, so that two folders compare equal when they hold the
  // same names with the same bytes.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != except) files[e.path().filename().string()] = readFile(e.path());
  return files;
}

// One command line to save and repeat. The first of its words must be the order, because the
// repetition takes that word alone and leaves the others to the design.
struct SavedRun {
  const char* name;
  std::vector<std::string> words;
};

// Each run fixes its seed, and options such as --formato csv or --replicas 2-3 are not given again
// in the repetition: they have to come back from the design for the bytes to agree.
const SavedRun kRuns[] = {
    {"general model, unbalanced, covariances",
     {"modelo-general", "--semilla", "41", "chkNumPac=0", "txtNumGrupos=3", "txtNumPacGrupo(0)=4",
      "txtNumPacGrupo(1)=6", "txtNumPacGrupo(2)=5", "txtNumCasos=6", "optTipusMatriu(1)=1", "txtCov(2)=0,1"}},
    {"general model, a shard of independent patients in CSV",
     {"modelo-general", "--semilla", "7", "--decimal", ".", "--formato", "csv", "--replicas", "2-3",
      "chkEfectosIndependientes=1", "txtNumReplicas=4", "chkAbandonoDefinitivo=1"}},
    {"simulator window", {"simulacion", "--semilla", "3", "--decimal", ",", "chkModelMixte=0", "txtNumCasos=12"}},
    {"viral load", {"carga-viral", "--semilla", "5", "txtNumCasos=9", "txtNumReplicas=2", "txtFijaVisita=-0,3"}},
    {"scripts", {"scripts", "--semilla", "5", "--decimal", ".", "txtPath=s-", "txtNumGrupos=3", "Mu=9.5"}},
    {"power study without data",
     {"potencia", "--semilla", "12", "--sin-datos", "txtNumReplicas=4", "txtNumGrupos=2", "txtNumCasos=8",
      "txtEffectSize(1)=0,5", "txtNivel=0,1", "txtResultados=res.csv"}},
};

TEST(DesignBatch, ASavedDesignRunsAgainToTheSameBytes) {
  for (const SavedRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    // New folders for each run: the second one starts with nothing but the design, so no output of
    // the first can stand in for one that the repetition failed to write.
    TempDir first, again;
    const auto saved = runLote(with(run.words, {"--guardar-diseno", "estudio.diseno"}), first.path());
    ASSERT_EQ(saved.status, 0) << saved.err;
    // Copied under the same name because the folders are compared by name, and the repetition is
    // not asked to save a design of its own.
    fs::copy_file(first / "estudio.diseno", again / "estudio.diseno");
    const auto repeated = runLote({run.words.front(), "--diseno", "estudio.diseno"}, again.path());
    ASSERT_EQ(repeated.status, 0) << repeated.err;
    EXPECT_EQ(repeated.out, saved.out);
    const auto before = filesOf(first.path());
    // The design and at least one output. With the design alone, the comparison below would hold
    // without any output having been repeated.
    EXPECT_GE(before.size(), 2u);
    EXPECT_EQ(filesOf(again.path()), before);
  }
}

TEST(DesignBatch, AStudyGivenNoSeedIsRepeatedFromTheDesignBesideItsResults) {
  TempDir first, again, other;
  // Kept apart from the call because the same words run again below with a seed added.
  const std::vector<std::string> study = {"potencia",      "txtNumReplicas=5",     "txtNumGrupos=2",
                                          "txtNumCasos=8", "txtEffectSize(1)=0,7", "txtResultados=Potencia.csv"};
  const auto r1 = runLote(study, first.path());
  ASSERT_EQ(r1.status, 0) << r1.err;
  const std::string design = readFile(first / "Potencia.csv.diseno");
  // The line break is part of the search, so only a whole line that starts with the option is
  // found.
  const size_t at = design.find("\r\n--semilla=");
  ASSERT_NE(at, std::string::npos) << design;
  // The text sought has 12 characters, its CR and LF included. With `at` = 100 and a seed of four
  // digits, the seed starts at 112 and the next line break is at 116: 116 - 100 - 12 = 4.
  // Searching from `at + 2` skips the line break that was just matched.
  const std::string seed = design.substr(at + 12, design.find("\r\n", at + 2) - at - 12);
  // The space after the seed keeps a longer number that merely begins with it from matching.
  EXPECT_NE(r1.err.find("semilla " + seed + " "), std::string::npos) << r1.err;
  // No word of the study sets this control, yet the design must state it.
  EXPECT_NE(design.find("\r\nchkEfectosIndependientes=1\r\n"), std::string::npos);

  // The copy has the name that the repetition gives to the design beside its own results, so the
  // run reads this file and then writes it again.
  fs::copy_file(first / "Potencia.csv.diseno", again / "Potencia.csv.diseno");
  const auto r2 = runLote({"potencia", "--diseno", "Potencia.csv.diseno"}, again.path());
  ASSERT_EQ(r2.status, 0) << r2.err;
  EXPECT_EQ(r2.out, r1.out);
  // Its seed is the design's; the files it writes are named by the design,
  // and said with their whole paths.
  const std::string folder = fs::absolute(again.path()).lexically_normal().string();
  // Compared whole, not searched: these three lines must be all that is said, so the notice of the
  // seed seen in the first run must be absent here.
  EXPECT_EQ(r2.err, "simensayo-lote: escribe el fichero de datos (txtBaseDatos): " + folder +
                        "/Simulacion.txt (del diseño)\n"
                        "simensayo-lote: escribe el fichero de resultados (txtResultados): " +
                        folder +
                        "/Potencia.csv (del diseño)\n"
                        "simensayo-lote: escribe el diseño que el estudio deja junto a su fichero de resultados: " +
                        folder + "/Potencia.csv.diseno (del diseño)\n");
  EXPECT_EQ(filesOf(again.path()), filesOf(first.path()));

  // The same seed on the command line is the same study; another is another.
  const auto r3 = runLote(with(study, {"--semilla", seed}), other.path());
  EXPECT_EQ(readFile(other / "Potencia.csv"), readFile(first / "Potencia.csv"));
  // The seed is text, so this appends a digit: 4711 would become 47111. The run goes over the
  // files of the one before it in the same folder, and if it wrote nothing the old bytes would
  // still be there and the next check would fail.
  const auto r4 = runLote(with(study, {"--semilla", seed + "1"}), other.path());
  EXPECT_NE(readFile(other / "Potencia.csv"), readFile(first / "Potencia.csv"));
}

TEST(DesignBatch, TheCommandLineGoesOverTheDesign) {
  TempDir dir;
  // With --controles the design is saved without running the study. The seed 2 and the single
  // replicate are there to be overridden below.
  ASSERT_EQ(runLote({"modelo-general", "--semilla", "2", "txtNumCasos=3", "txtNumReplicas=1", "--controles",
                     "--guardar-diseno", "d.diseno"},
                    dir.path())
                .status,
            0);
  EXPECT_FALSE(fs::exists(dir / "Simulacion.txt"));  // --controles runs nothing
  const auto listed =
      runLote({"modelo-general", "--diseno", "d.diseno", "txtNumReplicas=4", "--controles"}, dir.path());
  // The design's 3 stands where the command line says nothing, and the command line's 4 replaces
  // the design's 1.
  EXPECT_NE(listed.out.find("txtNumCasos=3\n"), std::string::npos);
  EXPECT_NE(listed.out.find("txtNumReplicas=4\n"), std::string::npos);

  TempDir a, b;
  // The design stays in a third folder while the data go to the folder of the run. Seed 9 replaces
  // the design's 2, and the second run spells out in words what the first takes from the design,
  // so both must write the same data.
  runLote({"modelo-general", "--diseno", (dir / "d.diseno").string(), "--semilla", "9"}, a.path());
  runLote({"modelo-general", "--semilla", "9", "txtNumCasos=3", "txtNumReplicas=1"}, b.path());
  EXPECT_EQ(readFile(a / "Simulacion.txt"), readFile(b / "Simulacion.txt"));
}

TEST(DesignBatch, ADesignOfTheGeneralModelWindowServesEachOfItsOrders) {
  TempDir dir;
  // Saved with --controles so that no data file exists yet; the check for Simulacion.txt below
  // depends on that.
  ASSERT_EQ(runLote({"potencia", "--semilla", "4", "txtNumReplicas=2", "txtNumCasos=5", "txtNivel=0,2", "--sin-datos",
                     "--controles", "--guardar-diseno", "p.diseno"},
                    dir.path())
                .status,
            0);
  // modelo-general has no txtNivel and takes no --sin-datos: it writes the data.
  const auto general = runLote({"modelo-general", "--diseno", "p.diseno"}, dir.path());
  EXPECT_EQ(general.status, 0) << general.err;
  EXPECT_TRUE(fs::exists(dir / "Simulacion.txt"));
  const auto summary = runLote({"resumen-potencia", "--diseno", "p.diseno", "--controles"}, dir.path());
  // This order does have the control, so it must show the design's value.
  EXPECT_NE(summary.out.find("txtNivel=0,2\n"), std::string::npos);
}

TEST(DesignBatch, ADesignThatCannotBeTakenStopsTheCommandBeforeAnyFile) {
  TempDir dir;
  testing::writeFile(dir / "cv.diseno", "SimEnsayo 1.0 diseño Form1\r\ntxtNumCasos=4\r\n");
  // The misspelt control is on the fourth line, which is the number the message gives: the heading
  // and the # comment count as lines too.
  testing::writeFile(dir / "malo.diseno", "SimEnsayo 1.0 diseño Form2\r\n# uno\r\ntxtNumCasos=4\r\ntxtSdvEror=1\r\n");
  testing::writeFile(dir / "datos.txt", "REPLICA, INDIVIDUO\r\n1 1 1 1 9,7\r\n");
  // `message` is a piece to be found in the error output, not the whole of it.
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  // Status 2 goes with words or designs that are refused, and status 1 with the design that cannot
  // be written because its folder does not exist.
  const Case cases[] = {
      {{"modelo-general", "--diseno", "malo.diseno"},
       2,
       "simensayo-lote: malo.diseno:4: la ventana Form2 no tiene el control 'txtSdvEror'; ¿quería decir "
       "'txtSdvError' («Sdv del error»)?\n"},
      {{"potencia", "--diseno", "cv.diseno"}, 2, "simensayo-lote: cv.diseno:1: es un diseño de la ventana principal"},
      {{"modelo-general", "--diseno", "datos.txt"}, 2, "datos.txt:1: no es un diseño de SimEnsayo"},
      {{"modelo-general", "--diseno", "no-existe.diseno"},
       2,
       "simensayo-lote: no-existe.diseno: no se puede abrir el diseño 'no-existe.diseno'"},
      {{"modelo-general", "--diseno"}, 2, "--diseno necesita un fichero"},
      {{"modelo-general", "--guardar-diseno", "no-hay/carpeta.diseno"},
       1,
       "Se ha producido el error: No se ha encontrado la ruta de acceso: 'no-hay/carpeta.diseno'"},
      {{"modelo-general", "--guardar-diseno", "Simulacion.txt"},
       2,
       "--guardar-diseno: 'Simulacion.txt' es el fichero de datos (txtBaseDatos)"},
      {{"potencia", "txtResultados=r.csv", "--guardar-diseno=r.csv"},
       2,
       "--guardar-diseno: 'r.csv' es el fichero de resultados (txtResultados)"},
  };
  // All the cases share one folder, so a file left by one of them also fails the checks of those
  // after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const auto r = runLote(c.words, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(fs::exists(dir / "Simulacion.txt"));
    EXPECT_FALSE(fs::exists(dir / "Potencia.csv"));
    // Only the last case names r.csv, as its results and its design at once.
    EXPECT_FALSE(fs::exists(dir / "r.csv"));
  }

  // A study that fails on a field before its files are opened leaves no
  // design beside them either.
  const auto bad = runLote({"potencia", "txtNumReplicas=2", "txtCov(2)=1E400"}, dir.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_FALSE(fs::exists(dir / "Potencia.csv.diseno"));
}

// A NUL in a design's text is shown as \x00 in the warning about it, not
// sent to the terminal.
TEST(DesignBatch, AControlCharacterOfADesignIsShownInItsWarning) {
  TempDir dir;
  // The NUL is added as a character of its own: inside the literal it would end the text there,
  // and the 5 after it would be lost.
  testing::writeFile(dir / "n.diseno", std::string("SimEnsayo 1.0 diseño Form2\r\ntxtNumCasos=4") + '\0' + "5\r\n");
  const auto r =
      runLote({"modelo-general", "--diseno", "n.diseno", "txtNumReplicas=1", "txtBaseDatos=d.txt"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // In the expected text the \x00 is four visible characters, followed by the 5 of the design. The
  // value is read up to the NUL, and the run still succeeds.
  EXPECT_NE(r.warnings.find("txtNumCasos=4\\x005 se lee como 4"), std::string::npos) << r.warnings;
  EXPECT_EQ(r.warnings.find('\0'), std::string::npos);
}

TEST(DesignBatch, VersionAndTheHelpOfAnOrder) {
  TempDir dir;
  const auto v = runLote({"--version"}, dir.path());
  EXPECT_EQ(v.status, 0);
  // Searching backwards from position 0 can only match at the start, so this asks whether the
  // output begins with the name.
  EXPECT_EQ(v.out.rfind("simensayo-lote 1.", 0), 0u) << v.out;
  // The version names a revision, or says that the build had none.
  EXPECT_NE(v.out.find(" ("), std::string::npos) << v.out;

  // What the dropout's fields mean together, where an order has them.
  for (const char* order : {"potencia", "modelo-general", "tamano-muestral"}) {
    const auto help = runLote({order, "--help"}, dir.path());
    std::string text = help.out;
    // Line breaks become spaces so that a sentence is found wherever the help wraps it.
    // Continuation lines that began with an indent would leave several spaces and not match.
    for (char& c : text)
      if (c == '\n') c = ' ';
    for (const char* said :
         {"Abandono: Cada porcentaje va de 0 a 100", "Un txtAbandonoGrupo(g) vacío toma txtAbanonosGenerales",
          "vale para todos los grupos en esa visita, por encima del suyo", "necesitan chkAbandonoDefinitivo=1"})
      EXPECT_NE(text.find(said), std::string::npos) << order << ": " << said;
  }
  // The viral load order must not show the paragraph on dropout.
  EXPECT_EQ(runLote({"carga-viral", "--help"}, dir.path()).out.find("Abandono:"), std::string::npos);

  const auto power = runLote({"potencia", "--help"}, dir.path());
  EXPECT_EQ(power.status, 0);
  EXPECT_NE(power.out.find("Uso: simensayo-lote potencia "), std::string::npos);
  EXPECT_NE(power.out.find("  --sin-datos"), std::string::npos);
  EXPECT_NE(power.out.find("  txtNivel=0,05"), std::string::npos);
  EXPECT_NE(power.out.find("Nivel de significación\n"), std::string::npos);
  EXPECT_NE(power.out.find("  txtSdvError=2,52"), std::string::npos);
  EXPECT_NE(power.out.find("Sdv del error\n"), std::string::npos);

  const auto scripts = runLote({"scripts", "--help"}, dir.path());
  // Options that other orders take must not be offered by this one.
  EXPECT_EQ(scripts.out.find("--formato"), std::string::npos);
  EXPECT_EQ(scripts.out.find("--sin-datos"), std::string::npos);
  EXPECT_NE(scripts.out.find("  txtPath="), std::string::npos);
  // Asking for help does not excuse an unknown order.
  EXPECT_EQ(runLote({"no-such-order", "--help"}, dir.path()).status, 2);
  // None of the calls above may leave a file behind.
  EXPECT_TRUE(filesOf(dir.path()).empty());
}

}  // namespace
}  // namespace simensayo
