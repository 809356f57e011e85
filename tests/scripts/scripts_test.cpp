#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/window_state.h"
#include "scripts/script_files.h"
#include "scripts/scripts_binding.h"
#include "scripts/scripts_command.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::crlfLines;
using testing::FakeEnvironment;

// Binary mode keeps the CRLF line ends, so the comparison with a written file is byte for byte. A
// file that cannot be opened gives an empty string, not an error.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SIMENSAYO_FIXTURES) + "/scripts/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The order in which the command opens its files. The first test compares the openings with it,
// and the files column of the failure cases is indexed by it.
const TextView kFiles[] = {kCondicioFile, kInicialitzacioFile, kIteracioFile, kTempsSaltFile};

// A Form3 window at its start values and a fake machine with a decimal comma.
struct ScriptsCommand {
  WindowState window{form3Table()};
  FakeEnvironment fx;

  // Derived fields go to the fake's outputs and not back into the window, so a test sees exactly
  // which fields one command wrote.
  bool run() {
    RunEnvironment env = fx.env();
    return mPrepararScripts(bindScripts(window), env);
  }
  // Runs with the window itself as the output fields, as the window does, so
  // that a later command sees what an earlier one left there.
  bool runOnWindow() {
    RunEnvironment env{fx.screen, window, fx.random, fx.generators, fx.files, fx.regional};
    return mPrepararScripts(bindScripts(window), env);
  }
  std::string& file(TextView name, TextView prefix = u"") { return fx.files.files[Text(prefix) + Text(name)]; }
  std::vector<std::string> lines(TextView name) { return crlfLines(file(name)); }
};

TEST(Scripts, StartValuesWriteTheFourExampleFilesOneAtATime) {
  ScriptsCommand c;
  ASSERT_TRUE(c.run());

  for (TextView name : kFiles) EXPECT_EQ(c.file(name), fixture(toUtf8(name))) << toUtf8(name);
  EXPECT_EQ(c.fx.files.opened, std::vector<Text>(std::begin(kFiles), std::end(kFiles)));
  EXPECT_EQ(c.fx.files.maxOpenAtOnce, 1);
  EXPECT_EQ(c.fx.files.openNow, 0);

  // The slopes are effects divided by the time of visit V1, here 3 / 1 and 1 / 1. The whole map is
  // compared, so a field written for a third group would fail the test too.
  const std::map<Text, Text> fields = {
      {u"txtAlfa", u"18"}, {u"txtFijaVisita", u"3"}, {u"txtParTrat(1)", u"0"}, {u"txtParTrat(2)", u"1"}};
  EXPECT_EQ(c.fx.outputs.fields, fields);
  EXPECT_EQ(c.fx.screen.messages, std::vector<Text>{kScriptsDoneText});
  // The hourglass is still set while the message shows and goes back to 0 after it.
  EXPECT_EQ(c.fx.screen.pointerAtMessage, std::vector<int>{kHourglass});
  EXPECT_EQ(c.fx.screen.pointerHistory, (std::vector<int>{kHourglass, 0}));
}

// Four lines come before the group blocks, three make up a block, and End If and four more follow.
// Two groups thus give 9 + 3 * 2 = 15 lines, with End If at index 10.
TEST(Scripts, GroupCountGivesTheThresholdStepAndTheGroupBlocks) {
  struct Case {
    const char16_t* groups;
    const char* jLine;
    int blocks;
  } cases[] = {
      {u"1", "j =1.00", 1},  {u"2", "j =.50", 2},   {u"3", "j =.33", 3},
      {u"5", "j =.20", 5},   {u"2.7", "j =.37", 3},  // the step from 2.7 itself, the blocks from 3
      {u"2,7", "j =.50", 2},                         // a comma ends the number
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(toUtf8(k.groups));
    ScriptsCommand c;
    c.window.setText(u"txtNumGrupos", k.groups);
    ASSERT_TRUE(c.run());
    std::vector<std::string> lines = c.lines(kInicialitzacioFile);
    ASSERT_EQ(lines.size(), 9u + 3u * k.blocks);
    EXPECT_EQ(lines[3], k.jLine);
    for (int g = 1; g <= k.blocks; ++g) {
      const std::string n = std::to_string(g);
      // Block g starts at index 4 + 3 * (g - 1), so block 3 takes 10 to 12. Its limit is the step
      // times the group number.
      EXPECT_EQ(lines[4 + 3 * (g - 1)], (g == 1 ? "     If" : "     elseIf") + std::string(" b < (j *") + n + ") Then");
      EXPECT_EQ(lines[5 + 3 * (g - 1)], "         CurrentEntity.SetAttributeValue \"tractament\", " + n);
      EXPECT_EQ(lines[6 + 3 * (g - 1)], "         CurrentEntity.SetAttributeString \"forma\", \"HumanResource.wrl\"");
    }
    EXPECT_EQ(lines[4 + 3 * k.blocks], "     End If");
    // Only the groups' own slopes are derived; the iteration file has all five.
    for (int g = 1; g <= kScriptGroups; ++g)
      EXPECT_EQ(c.fx.outputs.fields.count(kParTratControls[g - 1]), g <= k.blocks ? 1u : 0u) << g;
    EXPECT_EQ(c.lines(kIteracioFile).size(), 50u);
  }
}

// The bound is the typed count plus one, written with the machine's decimal sign: 3,5 gives 4,5
// with a comma, 3.5 gives 4.5 with a point. Blanks around the number do not matter. A count of 9
// still passes, while 10 is among the failures further down.
TEST(Scripts, VisitCountEntersTheConditionAsRegionalText) {
  struct Case {
    const char16_t* visits;
    char16_t decimal;
    const char* bound;
  } cases[] = {
      {u"0", u',', "1"},     {u"3", u',', "4"},
      {u"9", u',', "10"},    {u"3,5", u',', "4,5"},  // the comma stays; the visit row is 3
      {u"3.5", u'.', "4.5"}, {u" 2 ", u',', "3"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(toUtf8(k.visits));
    ScriptsCommand c;
    c.fx.regional = RegionalSettings::withDecimal(k.decimal);
    c.window.setText(u"txtNumVisitas", k.visits);
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.file(kCondicioFile), "CurrentEntity.GetAttributeValue (\"visita\") < " + std::string(k.bound) + "\r\n");
    EXPECT_EQ(c.fx.files.opened.size(), 4u);
  }
}

// No separator is put in between, so the last part of the typed path becomes the start of each
// file name.
TEST(Scripts, ThePrefixIsGluedToTheFileNamesAsTyped) {
  ScriptsCommand c;
  c.window.setText(u"txtPath", u"C:\\datos\\ensayo");
  ASSERT_TRUE(c.run());
  EXPECT_EQ(c.fx.files.opened,
            (std::vector<Text>{u"C:\\datos\\ensayoFuncioCondicio.vbs", u"C:\\datos\\ensayoFuncioInicialitzacio.vbs",
                               u"C:\\datos\\ensayoFuncioIteracio.vbs", u"C:\\datos\\ensayoFuncioTempsSalt.vbs"}));
}

TEST(Scripts, TypedTextsReachTheScriptsWithOnlyTheirFirstCommaTurned) {
  ScriptsCommand c;
  c.window.setText(u"Mu", u"8,34");
  c.window.setText(u"txtSdv(0)", u"0,5");
  c.window.setText(u"txtSdv(1)", u" 1,25 ");
  c.window.setText(u"txtSdvError", u"2,5");
  c.window.setText(u"txtVisita(1)", u"2");
  ASSERT_TRUE(c.run());

  EXPECT_EQ(c.fx.outputs.fields[u"txtAlfa"], u"8,34");
  EXPECT_EQ(c.fx.outputs.fields[u"txtFijaVisita"], u"1,5");
  EXPECT_EQ(c.fx.outputs.fields[u"txtParTrat(2)"], u"0,5");
  std::vector<std::string> init = c.lines(kInicialitzacioFile);
  EXPECT_EQ(init[12], "CurrentEntity.SetAttributeValue \"b0\", Simulator.GetNormal(0,0.5)");
  EXPECT_EQ(init[13], "CurrentEntity.SetAttributeValue \"b1\", Simulator.GetNormal(0, 1.25 )");
  std::vector<std::string> it = c.lines(kIteracioFile);
  EXPECT_EQ(it[31], "eij = Simulator.GetNormal(0,2.5)");
  EXPECT_EQ(it[34], "     VarPrinc = (8.34 + b0) + (1.5 + 0 + b1 ) * Visitaij + eij");
  EXPECT_EQ(it[36], "     VarPrinc = (8.34 + b0) + (1.5 + 0.5 + b1 ) * Visitaij + eij");
  EXPECT_EQ(it[38], "     VarPrinc = (8.34 + b0) + (1.5 + 0 + b1 ) * Visitaij + eij");
}

TEST(Scripts, NumbersInEveryFormPassAsTyped) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"-8", "-8"},           {u"+8,", "+8."},   {u",5", ".5"},     {u"1E-3", "1E-3"},
      {u"2,5e+10", "2.5e+10"}, {u"\t7 ", "\t7 "}, {u"0.25", "0.25"},
  };
  for (const auto& [typed, pasted] : cases) {
    SCOPED_TRACE(toUtf8(typed));
    ScriptsCommand c;
    c.window.setText(u"txtSdvError", typed);
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.lines(kIteracioFile)[31], std::string("eij = Simulator.GetNormal(0,") + pasted + ")");
  }
}

// A text pasted into a script that is not a number would be code there: it
// is refused with its field named, before any field or file is touched,
// however it reached the window (typed, assigned, read from a design).
TEST(Scripts, TextsThatAreNotNumbersAreRefusedBeforeAnyFile) {
  struct Case {
    const char16_t* field;
    const char16_t* text;
  } cases[] = {
      {u"Mu", u"8,34\nWScript.Echo 1"},        {u"Mu", u"abc"},          {u"Mu", u""},
      {u"txtSdv(0)", u"0 : Run \"calc\""},     {u"txtSdv(1)", u"0,5,1"}, {u"txtSdv(1)", u"\"1\""},
      {u"txtSdvError", u"2)\r\nx = (1"},       {u"txtSdvError", u"1E"},  {u"txtSdvError", u"1.000,5"},
      {u"txtParTrat(4)", u"0 : WScript.Quit"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(toUtf8(k.field) + " = " + toUtf8(k.text));
    ScriptsCommand c;
    c.window.setText(k.field, k.text);
    for (TextView name : kFiles) c.file(name) = "copia anterior\r\n";
    EXPECT_FALSE(c.run());
    EXPECT_EQ(c.fx.screen.messages,
              std::vector<Text>{u"Se ha producido un error: No coinciden los tipos: " + Text(k.field) +
                                u" no es un número, y en los scripts ese texto sería código: "
                                u"solo se admite un número"});
    EXPECT_EQ(c.fx.screen.failedControls, std::vector<Text>{Text(k.field)});
    EXPECT_TRUE(c.fx.files.opened.empty());
    for (TextView name : kFiles) EXPECT_EQ(c.file(name), "copia anterior\r\n");
    if (Text(k.field) != u"txtParTrat(4)") {
      EXPECT_TRUE(c.fx.outputs.fields.empty());
    }
  }
}

// A command rewrites the slopes of its own groups, yet the iteration file takes all five from the
// fields. The first run divides the effects 0, 1, 2, 3 and 1 by 3. The second, with two groups and
// V1 at 1, renews groups 1 and 2, so group 3 keeps 2 / 3 = 0,6666667 and group 5 keeps 1 / 3.
TEST(Scripts, SlopesOfAnEarlierCommandWithMoreGroupsStayInTheLaterBranches) {
  ScriptsCommand c;
  c.window.setText(u"txtVisita(1)", u"3");
  c.window.setText(u"txtNumGrupos", u"5");
  // With run the slopes would land in the fake's outputs, and the second command would not find
  // them.
  ASSERT_TRUE(c.runOnWindow());
  EXPECT_EQ(c.window.text(u"txtParTrat(2)"), u"0,3333333");

  c.window.setText(u"txtVisita(1)", u"1");
  c.window.setText(u"txtNumGrupos", u"2");
  ASSERT_TRUE(c.runOnWindow());
  const char16_t* expected[] = {u"0", u"1", u"0,6666667", u"1", u"0,3333333"};
  for (int g = 0; g < kScriptGroups; ++g) EXPECT_EQ(c.window.text(kParTratControls[g]), expected[g]) << g + 1;

  std::vector<std::string> it = c.lines(kIteracioFile);
  EXPECT_EQ(it[34], "     VarPrinc = (18 + b0) + (3 + 0 + b1 ) * Visitaij + eij");
  EXPECT_EQ(it[36], "     VarPrinc = (18 + b0) + (3 + 1 + b1 ) * Visitaij + eij");
  EXPECT_EQ(it[38], "     VarPrinc = (18 + b0) + (3 + 0.6666667 + b1 ) * Visitaij + eij");
  EXPECT_EQ(it[40], "     VarPrinc = (18 + b0) + (3 + 1 + b1 ) * Visitaij + eij");
  EXPECT_EQ(it[42], "     VarPrinc = (18 + b0) + (3 + 0.3333333 + b1 ) * Visitaij + eij");
}

// What each file holds after a failed command. Every file starts with an
// earlier copy, so that a file the command never opened is told apart.
const std::string kEarlier = "copia anterior\r\n";
// Stands for kEarlier in the table below. An empty string cannot serve, as it means a file that
// was opened and got no content.
const std::string kOld = "<old>";

TEST(Scripts, AFailureShowsOneMessageAndLeavesFieldsAndFilesAsFarAsItGot) {
  const std::map<Text, Text> alfa = {{u"txtAlfa", u"18"}};
  const std::map<Text, Text> alfaVisit = {{u"txtAlfa", u"18"}, {u"txtFijaVisita", u"3"}};
  const std::map<Text, Text> defaults = {
      {u"txtAlfa", u"18"}, {u"txtFijaVisita", u"3"}, {u"txtParTrat(1)", u"0"}, {u"txtParTrat(2)", u"1"}};
  const std::map<Text, Text> five = {{u"txtAlfa", u"18"},      {u"txtFijaVisita", u"3"}, {u"txtParTrat(1)", u"0"},
                                     {u"txtParTrat(2)", u"1"}, {u"txtParTrat(3)", u"2"}, {u"txtParTrat(4)", u"3"},
                                     {u"txtParTrat(5)", u"1"}};
  const std::string cond = fixture("FuncioCondicio.vbs");
  const std::string init = fixture("FuncioInicialitzacio.vbs");

  struct Case {
    const char* name;
    std::function<void(ScriptsCommand&)> setUp;
    std::map<Text, Text> fields;
    std::vector<std::string> files;  // condition, initialisation, iteration, jump time
    const char16_t* control;         // the field the failure names; u"": none
  } cases[] = {
      {"visit V1 at time 0",
       [](ScriptsCommand& c) { c.window.setText(u"txtVisita(1)", u"0"); },
       alfa,
       {kOld, kOld, kOld, kOld},
       u"txtVisita(1)"},
      {"visit slope beyond 32 bits",
       [](ScriptsCommand& c) { c.window.setText(u"txtEfectoMedioVisita(1)", u"1E+39"); },
       alfa,
       {kOld, kOld, kOld, kOld},
       u"txtEfectoMedioVisita(1)"},
      {"no groups",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumGrupos", u""); },
       alfaVisit,
       {kOld, kOld, kOld, kOld},
       u"txtNumGrupos"},
      {"0 groups",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumGrupos", u"0"); },
       alfaVisit,
       {kOld, kOld, kOld, kOld},
       u"txtNumGrupos"},
      {"negative groups",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumGrupos", u"-2"); },
       alfaVisit,
       {kOld, kOld, kOld, kOld},
       u"txtNumGrupos"},
      {"groups beyond 16 bits",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumGrupos", u"40000"); },
       alfaVisit,
       {kOld, kOld, kOld, kOld},
       u"txtNumGrupos"},
      {"6 groups",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumGrupos", u"6"); },
       five,
       {kOld, kOld, kOld, kOld},
       u"txtNumGrupos"},
      {"slope of group 2 beyond 32 bits",
       [](ScriptsCommand& c) { c.window.setText(u"txtEffectSize(1)", u"1E+39"); },
       {{u"txtAlfa", u"18"}, {u"txtFijaVisita", u"3"}, {u"txtParTrat(1)", u"0"}},
       {kOld, kOld, kOld, kOld},
       u"txtEffectSize(1)"},
      {"folder that cannot be opened",
       [](ScriptsCommand& c) { c.fx.files.refuseOpen = true; },
       defaults,
       {kOld, kOld, kOld, kOld},
       u"txtPath"},
      {"line break in the folder",
       [](ScriptsCommand& c) { c.window.setText(u"txtPath", u"datos\r\n"); },
       defaults,
       {kOld, kOld, kOld, kOld},
       u"txtPath"},
      {"empty visit count",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumVisitas", u""); },
       defaults,
       {"", kOld, kOld, kOld},
       u"txtNumVisitas"},
      {"letters for the visit count",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumVisitas", u"tres"); },
       defaults,
       {"", kOld, kOld, kOld},
       u"txtNumVisitas"},
      {"10 visits",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumVisitas", u"10"); },
       defaults,
       {"CurrentEntity.GetAttributeValue (\"visita\") < 11\r\n", init, kOld, kOld},
       u"txtNumVisitas"},
      {"negative visits",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumVisitas", u"-1"); },
       defaults,
       {"CurrentEntity.GetAttributeValue (\"visita\") < 0\r\n", init, kOld, kOld},
       u"txtNumVisitas"},
      {"visits beyond 16 bits",
       [](ScriptsCommand& c) { c.window.setText(u"txtNumVisitas", u"40000"); },
       defaults,
       {"CurrentEntity.GetAttributeValue (\"visita\") < 40001\r\n", init, kOld, kOld},
       u"txtNumVisitas"},
      {"disk full in the initialisation file",
       [](ScriptsCommand& c) { c.fx.files.failAfterBytes = 100; },
       defaults,
       {cond, testing::wholeLines(init.substr(0, 100)), kOld, kOld},
       u""},
  };

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptsCommand c;
    k.setUp(c);
    const Text prefix = c.window.text(u"txtPath");
    for (TextView name : kFiles) c.file(name, prefix) = kEarlier;

    EXPECT_FALSE(c.run());
    EXPECT_EQ(c.fx.screen.messages, std::vector<Text>{kScriptsFailedText});
    EXPECT_EQ(c.fx.screen.failedControls, std::vector<Text>{Text(k.control)});
    EXPECT_EQ(c.fx.screen.pointerHistory, (std::vector<int>{kHourglass, 0}));
    EXPECT_EQ(c.fx.outputs.fields, k.fields);
    for (size_t i = 0; i < 4; ++i) {
      const std::string& expected = k.files[i] == kOld ? kEarlier : k.files[i];
      EXPECT_EQ(c.file(kFiles[i], prefix), expected) << toUtf8(kFiles[i]);
    }
    EXPECT_EQ(c.fx.files.openNow, 0);
  }
}

}  // namespace
}  // namespace simensayo
