// Design files: what a window's texts, states and a run's options become as
// a file, and what a hand-edited file may and may not say.

#include "design/design_file.h"

#include <gtest/gtest.h>

#include "common/data_format.h"
#include "general_model/window_controls.h"
#include "power/power_study.h"
#include "scripts/window_controls.h"
#include "support/fakes.h"
#include "viral_load/window_controls.h"

namespace simensayo {
namespace {

using testing::MemoryFileSystem;

std::string header(const char* window) { return std::string("SimEnsayo 1.0 diseño ") + window + "\n"; }

// The round trip goes through designText and readDesign with the same table. Comparing the two
// windows control by control catches a loss on either side, and the checks on the bytes afterwards
// pin the written form, which a matching pair of mistakes could otherwise hide.
TEST(DesignFile, EveryTextAndStateAndOptionComesBackAsItWas) {
  WindowState w(form3Table());
  // Texts that cannot stand on a line as they are, and long ones that leave
  // a string's inline buffer.
  const std::vector<std::pair<Text, Text>> texts = {
      {u"txtPath", u"C:\\datos\\ensayos 2026\\\ncon salto\r\nde línea\t¿y tabulador?"},
      {u"txtBaseDatos", u"\"entre comillas\" y un \\ suelto \x01\x7F"},
      {u"Mu", u"  8,34  "},
      {u"txtSdvError", u""},
      {u"txtMediaError", u"= # no es un comentario = "},
      {u"txtCV", Text(u"a\xDCE9") + u".txt"},                 // a byte that was not UTF-8
      {u"txtNumCasos", Text(1, char16_t(0xD800)) + u"solo"},  // a lone surrogate
      {u"txtSdvModel", u"€ Œ — 𝛼 (fuera del plano básico)"},
      {u"txtNumGrupos", Text(300, u'9')},
  };
  for (const auto& [control, text] : texts) w.setText(control, text);
  // 2 is the highest state a check box admits; an option admits only 0 or 1.
  w.setState(u"chkModelMixte", 2);
  w.setState(u"chkCV", 1);
  w.setState(u"optTime(3)", 1);
  w.setState(u"optFormato(2)", 1);
  RunOptions options;
  // This is 2^64 - 1, the largest unsigned 64-bit value: reading it through a signed integer or a
  // double would not give it back.
  options.seed = 18446744073709551615ULL;
  // The separator is stored as an option and leaves the texts alone: Mu keeps its comma and must
  // come back as typed.
  options.decimal = u'.';
  options.replicas = std::pair{99999, 2147483647};  // replicates of their own count to 32 bits
  options.format = DataFormat::Text;
  options.withoutData = true;

  const std::string bytes = designText(w, options, "una prueba");
  const Design back = readDesign(bytes, form3Table());
  // Going over the table, not over the list of texts, also compares the controls this test never
  // set, which must come back with their defaults.
  for (const ControlSpec& c : form3Table().controls) {
    if (c.kind == ControlKind::Output) continue;
    SCOPED_TRACE(toUtf8(c.name));
    EXPECT_EQ(back.window.text(c.name), w.text(c.name));
    EXPECT_EQ(back.window.state(c.name), w.state(c.name));
  }
  EXPECT_EQ(back.options.seed, options.seed);
  EXPECT_EQ(back.options.decimal, options.decimal);
  EXPECT_EQ(back.options.replicas, options.replicas);
  EXPECT_EQ(back.options.format, options.format);
  EXPECT_TRUE(back.options.withoutData);

  // What the file is: CR LF lines, its window named first, one line per
  // input control under its caption, valid UTF-8 throughout.
  EXPECT_EQ(bytes.rfind("SimEnsayo ", 0), 0u);
  EXPECT_NE(bytes.find(" diseño Form3\r\n"), std::string::npos);
  // An empty text still gets its line, with nothing after the equals sign. Were the line dropped,
  // reading would put the window's default there, since a control left out takes it.
  EXPECT_NE(bytes.find("# Sdv del error\r\ntxtSdvError=\r\n"), std::string::npos);
  // The line end in front of the name anchors the match to a whole line, so the tail of a longer
  // name cannot satisfy it. The quotes hold the blanks at both ends.
  EXPECT_NE(bytes.find("\r\nMu=\"  8,34  \"\r\n"), std::string::npos);
  // The unit 0xDCE9 stands for the byte 0xE9 (0xDC00 + 0xE9). It is written as the four ASCII
  // characters \xE9, because the raw byte would make the file invalid UTF-8.
  EXPECT_NE(bytes.find("\r\ntxtCV=\"a\\xE9.txt\"\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\ntxtMediaError=\"= # no es un comentario = \"\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("txtAlfa="), std::string::npos);  // output fields are the run's
  // Each find gives the first match, so this fails if a bare LF comes before the first CR LF.
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  // fromUtf8 turns a byte that is not valid UTF-8 into 0xDC00 plus the byte, so a raw 0xE9 left in
  // the file would show up here as 0xDCE9.
  EXPECT_EQ(fromUtf8(bytes).find(char16_t(0xDC00 + 0xE9)), Text::npos);
}

TEST(DesignFile, AHandWrittenFileIsReadAsAPersonMeansIt) {
  // The first line has a byte order mark, an older version with a remark in brackets, and CR LF,
  // while the other lines end in LF: none of this may stop the reading.
  const std::string file =
      "\xEF\xBB\xBFSimEnsayo 0.9 (antigua) diseño Form2\r\n"
      "# un comentario\n"
      "\n"
      "   # otro, sangrado\n"
      "  txtNumCasos = 40\n"                   // blanks around the name; the text keeps its own
      "txtBaseDatos=C:\\ensayos\\nuevo.txt\n"  // backslashes as typed when not quoted
      "txtEffectSize(1)=0,5 # sin comentario al final\n"
      "optTipusMatriu(1)=1\n"
      "--semilla=2026\n"
      "--decimal=.\n"
      "txtNivel=0,01\n";
  const Design d = readDesign(file, powerTable());
  // The text starts right after the equals sign, so "txtNumCasos = 40" gives a blank and 40, while
  // the name loses its blanks.
  EXPECT_EQ(d.window.text(u"txtNumCasos"), u" 40");
  // Escapes count only inside quotes. Otherwise the \n of \nuevo.txt would become a line break and
  // the path would be lost.
  EXPECT_EQ(d.window.text(u"txtBaseDatos"), u"C:\\ensayos\\nuevo.txt");
  // A # opens a comment only as the first thing on a line other than blanks; after the equals sign
  // it is part of the text.
  EXPECT_EQ(d.window.text(u"txtEffectSize(1)"), u"0,5 # sin comentario al final");
  EXPECT_EQ(d.window.state(u"optTipusMatriu(1)"), 1);
  EXPECT_EQ(d.window.state(u"optTipusMatriu(2)"), 0);  // the option group keeps one chosen
  // This line comes after the options in the file: controls and options may be mixed in any order.
  EXPECT_EQ(d.window.text(u"txtNivel"), u"0,01");
  EXPECT_EQ(d.window.text(u"Mu"), u"8,34");  // left out: the window's default
  EXPECT_EQ(d.options.seed, 2026u);
  EXPECT_EQ(d.options.decimal, u'.');
  // An option not written stays unset, so a caller can tell it from one given a value.
  EXPECT_FALSE(d.options.replicas);
  EXPECT_FALSE(d.options.withoutData);
}

TEST(DesignFile, ALineThatCannotBeTakenIsRefusedWithItsNumber) {
  struct Case {
    const char* name;
    std::string bytes;
    int line;
    std::string message;
  };
  const std::string f2 = header("Form2");
  const Case cases[] = {
      {"empty file", "", 1, "no es un diseño de SimEnsayo"},
      {"a data file", "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE \r\n1 1 1 1 9,7\r\n", 1,
       "no es un diseño de SimEnsayo"},
      {"no version", "SimEnsayo diseño Form2\n", 1, "no es un diseño"},
      {"another window", header("Form1") + "txtNumCasos=4\n", 1,
       "es un diseño de la ventana principal (el ejemplo de carga viral) (Form1), no de la ventana del "
       "modelo general"},
      {"unknown control", f2 + "# bien\ntxtNumCasos=4\ntxtNoExiste=1\n", 4,
       "la ventana Form2 no tiene el control 'txtNoExiste'"},
      {"element beyond the array", f2 + "txtVisita(10)=3\n", 2,
       "no tiene el control 'txtVisita(10)' (txtVisita va de 0 a 9)"},
      {"a name mistyped", f2 + "txtNumcaso=3\n", 2,
       "no tiene el control 'txtNumcaso'; ¿quería decir 'txtNumCasos' («Nº de pacientes por grupo»)?"},
      {"check box state", f2 + "chkCV=sí\n", 2, "chkCV es una casilla: admite 0, 1 o 2"},
      {"option state", f2 + "\n\noptFormato(2)=2\n", 4, "optFormato(2) es una opción: admite 0 o 1"},
      {"control twice", f2 + "Mu=1\n#\nMu=2\n", 4, "'Mu' ya tiene valor en la línea 2"},
      {"option twice", f2 + "--semilla=1\n--semilla=2\n", 3, "'--semilla' ya tiene valor en la línea 2"},
      {"seed", f2 + "--semilla=-1\n", 2, "--semilla necesita un número entero"},
      {"range", f2 + "--replicas=5-2\n", 2, "--replicas necesita un intervalo"},
      {"separator", f2 + "--decimal=;\n", 2, "--decimal admite ',' o '.'"},
      {"format", f2 + "--formato=sas\n", 2, "--formato admite " + dataFormatWords() + ", no 'sas'"},
      {"an option of the command only", f2 + "--diseno=otro.diseno\n", 2, "opción que un diseño no admite"},
      {"no equals sign", f2 + "txtNumCasos 40\n", 2, "se espera CONTROL=TEXTO"},
      {"no name", f2 + "=40\n", 2, "se espera CONTROL=TEXTO"},
      {"quotes not closed", f2 + "Mu=\"8,34\n", 2, "falta la comilla final"},
      {"quote inside quotes", f2 + "Mu=\"8\"34\"\n", 2, "una comilla dentro del texto"},
      {"unknown escape", f2 + "Mu=\"8\\q\"\n", 2, "secuencia desconocida '\\q'"},
      {"short hex escape", f2 + "Mu=\"\\x4\"\n", 2, "\\x necesita 2 cifras hexadecimales"},
      {"a later version", "SimEnsayo 99.0 diseño Form2\nMu=1\n", 1,
       "este diseño lo escribió la versión 99.0, posterior a esta (1.0)"},
      {"a later minor version", "SimEnsayo 1.0.1 (3f2a9c1d0b7e) diseño Form2\n", 1, "la versión 1.0.1, posterior"},
      {"no version number", "SimEnsayo uno diseño Form2\n", 1, "'uno' no es una versión de SimEnsayo"},
      {"two analyses", f2 + "optAnalisis(1)=1\n# MMRM\noptAnalisis(2)=1\n", 4,
       "las opciones de optAnalisis eligen dos a la vez (también la línea 2)"},
      {"no analysis", f2 + "optAnalisis(1)=0\noptAnalisis(2)=0\nMu=1\n", 3, "ninguna opción de optAnalisis vale 1"},
      {"no analysis by leaving the default out", f2 + "optAnalisis(1)=0\n", 2, "ninguna opción de optAnalisis"},
      {"two df rules", f2 + "optGradosLibertad(3)=1\noptGradosLibertad(2)=1\n", 3, "optGradosLibertad eligen dos"},
      // A control character is shown, and the message goes on after it.
      {"a NUL in a name", f2 + std::string("txtNum\0Casos=4\n", 16), 2,
       "la ventana Form2 no tiene el control 'txtNum\\x00Casos'"},
      {"a CR in another window's name", "SimEnsayo 1.0 diseño Fo\rrm1\n", 1, "es un diseño de Fo\\x0Drm1"},
  };
  // Line ends converted twice (CR CR LF) end the lines all the same.
  const Design twice = readDesign("SimEnsayo 1.0 diseño Form2\r\r\nMu=7\r\r\ntxtNumCasos=\"9 \"\r\r\n", powerTable());
  // Both CRs must go with the line end, or the text would be 7 followed by a CR.
  EXPECT_EQ(twice.window.text(u"Mu"), u"7");
  // A CR left after the closing quote would keep it from ending the line; the blank inside the
  // quotes belongs to the text and stays.
  EXPECT_EQ(twice.window.text(u"txtNumCasos"), u"9 ");
  // One option of a group chosen, however the others are written, reads.
  for (const char* fine : {"optAnalisis(1)=0\noptAnalisis(2)=1\n", "optAnalisis(2)=1\noptAnalisis(1)=0\n",
                           "optAnalisis(2)=1\n", "optAnalisis(2)=0\n"})
    EXPECT_NO_THROW(readDesign(f2 + fine, powerTable())) << fine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readDesign(c.bytes, powerTable());
      // Reached only when nothing was thrown. An exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << "read";
    } catch (const DesignError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(DesignFile, EachWindowsDefaultsMakeADesignOfThatWindow) {
  for (const WindowTable* table : {&form1Table(), &form2Table(), &form3Table(), &powerTable()}) {
    SCOPED_TRACE(toUtf8(table->name));
    // The empty braces are options with nothing set; with no seed, the file carries a comment
    // about --semilla in place of a value.
    const std::string bytes = designText(WindowState(*table), {});
    // designWindow needs only the bytes, so the window can be known before choosing the table that
    // readDesign requires.
    EXPECT_EQ(designWindow(bytes), toUtf8(table->name));
    EXPECT_NE(bytes.find("# Sin --semilla"), std::string::npos);
    // A refusal would throw and fail the test, so the defaults must themselves keep the rules of a
    // design, such as one option chosen in a group.
    const Design back = readDesign(bytes, *table);
    // Output controls are not skipped here: they have no line in the file, and their defaults are
    // what both sides should hold.
    for (const ControlSpec& c : table->controls) {
      EXPECT_EQ(back.window.text(c.name), WindowState(*table).text(c.name)) << toUtf8(c.name);
      // The state is compared with the table itself, not with a fresh window, so this also checks
      // that a window starts from the table's default states.
      EXPECT_EQ(back.window.state(c.name), c.defaultState) << toUtf8(c.name);
    }
  }
}

}  // namespace
}  // namespace simensayo
