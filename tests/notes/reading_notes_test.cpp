// What a field's text is read as, and when that is likely not what was
// meant: a table of texts per reading, then the fields of each window's runs.

#include "notes/reading_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "general_model/window_controls.h"
#include "notes/shared_patients.h"
#include "notes/text_readings.h"
#include "power/power_study.h"
#include "scripts/window_controls.h"
#include "support/fakes.h"
#include "viral_load/window_controls.h"

namespace simensayo {
namespace {

using testing::FakeEnvironment;

// Only the regional reading depends on these settings: "2,52" is 2.52 under kComma and 252 under
// kPoint, while the tolerant reading makes 834 of "8.34" under both.
constexpr RegionalSettings kComma = RegionalSettings::withDecimal(u',');
constexpr RegionalSettings kPoint = RegionalSettings::withDecimal(u'.');

// One row of the table: a text, the way it is read, and the value and doubts expected. Two doubts
// about the same text are joined by "; ", as in the row for "2.5".
struct TextCase {
  const char16_t* text;
  NumberReading reading;
  Rounding rounding;
  RegionalSettings regional;
  double value;
  const char16_t* reasons;  // empty: read as meant
};

constexpr NumberReading T = NumberReading::Tolerant, L = NumberReading::LeadingNumber, R = NumberReading::Regional;
// Whole16 rounds a half to the even neighbour, so 2.5 becomes 2 here and 3.5 becomes 4 in the
// scripts case further down. It also limits the range: 40000 does not fit a signed 16-bit number
// and fails.
constexpr Rounding None = Rounding::None, W16 = Rounding::Whole16;

// A tolerant reading drops a misplaced point and keeps the digits around it: "1.5E3" becomes 15E3,
// that is 15000, and "0,1.5" becomes 0,15. Text without a number still reads as 0 in the tolerant
// and leading readings, so the reasons are the only sign that something is wrong.
TEST(TextReadings, SayWhatATextIsReadAsAndWhenThatIsLikelyATypo) {
  const TextCase cases[] = {
      // Tolerant reading: a comma is the decimal separator, a point a group
      // separator only between groups of three digits.
      {u"8,34", T, None, kComma, 8.34, u""},
      {u"1.234,5", T, None, kComma, 1234.5, u""},
      {u"1.000.000", T, None, kPoint, 1e6, u""},
      {u"-0,25", T, None, kComma, -0.25, u""},
      {u" 7 ", T, None, kComma, 7, u""},
      {u"1,5E3", T, None, kComma, 1500, u""},
      {u"8.34", T, None, kComma, 834, u"la coma es el separador decimal"},
      {u"8.34", T, None, kPoint, 834, u"la coma es el separador decimal"},
      {u"0.5", T, None, kComma, 5, u"la coma es el separador decimal"},
      {u"0.025", T, None, kComma, 25, u"la coma es el separador decimal"},
      {u".5", T, None, kComma, 5, u"la coma es el separador decimal"},
      {u"12345.678", T, None, kComma, 12345678, u"la coma es el separador decimal"},
      {u"1,000.5", T, None, kComma, 1.0005, u"la coma es el separador decimal"},
      {u"1.5E3", T, None, kComma, 15000, u"la coma es el separador decimal"},
      {u"0,1.5", T, None, kComma, 0.15, u"la coma es el separador decimal"},
      {u"1,2,3", T, None, kComma, 1.2, u"solo se lee '1,2'"},
      {u"0,05abc", T, None, kComma, 0.05, u"solo se lee '0,05'"},
      {u"12,5%", T, None, kComma, 12.5, u"solo se lee '12,5'"},
      {u"abc", T, None, kComma, 0, u"no empieza por un número"},
      {u"", T, None, kComma, 0, u"está vacío"},
      {u"  ", T, None, kComma, 0, u"está vacío"},
      // Leading-number reading of a count: a point is a decimal point, a
      // comma ends the number, a fraction is rounded.
      {u"10", L, W16, kComma, 10, u""},
      {u"1E3", L, W16, kComma, 1000, u""},
      {u"&H10", L, W16, kComma, 16, u""},
      {u"1.000", L, W16, kComma, 1, u"el punto es el separador decimal"},
      {u"2.5", L, W16, kComma, 2, u"el punto es el separador decimal; se redondea a un número entero"},
      {u"1O0", L, W16, kComma, 1, u"solo se lee '1'"},
      {u"10,7", L, W16, kComma, 10, u"solo se lee '10'"},
      {u"5E", L, W16, kComma, 5, u"solo se lee '5'"},
      {u"abc", L, W16, kComma, 0, u"no empieza por un número"},
      {u"", L, W16, kComma, 0, u"está vacío"},
      // Regional reading: the group separator only between groups of three.
      {u"2,52", R, None, kComma, 2.52, u""},
      {u"1.000", R, None, kComma, 1000, u""},
      {u"2.52", R, None, kPoint, 2.52, u""},
      {u"1.5", R, None, kComma, 15, u"el separador decimal es ','"},
      {u"8.34", R, None, kComma, 834, u"el separador decimal es ','"},
      {u"2,52", R, None, kPoint, 252, u"el separador decimal es '.'"},
      {u"0,025", R, None, kPoint, 25, u"el separador decimal es '.'"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    const TextReading r = readText(c.text, c.reading, c.rounding, c.regional);
    // The value and reasons mean something only for a readable text, so an unreadable one ends the
    // test here instead of adding misleading mismatches below.
    ASSERT_TRUE(r.readable) << toUtf8(r.failure);
    EXPECT_DOUBLE_EQ(r.value, c.value);
    // Both sides are converted to UTF-8 so that a mismatch prints as legible Spanish text.
    EXPECT_EQ(toUtf8(r.reasons), toUtf8(c.reasons));
    // A text is doubtful exactly when it has a reason. The expected flag comes from the first
    // character of the reasons, which is the terminator when they are empty.
    EXPECT_EQ(r.doubtful, *c.reasons != 0);
  }
}

// Failing is different from reading as 0. "1E400" is beyond a double and 40000 beyond 16 bits,
// while "abc" and the empty text fail only in the regional reading; the table above shows the
// other two taking them as a doubtful 0.
TEST(TextReadings, AReadingThatFailsIsUnreadableWithTheRunsOwnDescription) {
  const struct {
    const char16_t* text;
    NumberReading reading;
    Rounding rounding;
  } cases[] = {{u"1E400", T, None}, {u"1E400", L, W16}, {u"40000", L, W16}, {u"abc", R, None}, {u"", R, None}};
  for (const auto& c : cases) {
    const TextReading r = readText(c.text, c.reading, c.rounding, kComma);
    EXPECT_FALSE(r.readable) << toUtf8(c.text);
    // The failure text has to be present because notes quote it after "no se puede leer".
    EXPECT_FALSE(r.failure.empty());
  }
}

// The separator written back belongs to the reading, not always to the region: tolerant values get
// a comma even under kPoint, and leading-number values a point even under kComma. Only the
// regional reading follows the setting.
TEST(TextReadings, ValuesAreWrittenAsTheirReadingTakesThem) {
  EXPECT_EQ(valueText(0.15, T, kPoint), u"0,15");
  EXPECT_EQ(valueText(2.5, L, kComma), u"2.5");
  EXPECT_EQ(valueText(2.5, R, kPoint), u"2.5");
  EXPECT_EQ(valueText(834, T, kComma), u"834");
}

// Flattens the notes of one run into comparable strings. The "! " prefix marks a note whose
// misread flag is false, such as a text that cannot be read at all, so the two kinds cannot be
// confused in an expected list.
std::vector<std::string> linesOf(const WindowState& w, RunKind run, RegionalSettings regional) {
  std::vector<std::string> lines;
  for (const ReadingNote& n : readingNotes(w, run, regional))
    lines.push_back((n.misread ? "" : "! ") + toUtf8(noteLine(n)));
  return lines;
}

using Lines = std::vector<std::string>;

// An untouched window must give no notes at all, otherwise every run with default values would
// raise warnings.
TEST(ReadingNotes, DefaultsReadAsTheyAreWritten) {
  for (RegionalSettings regional : {kComma, kPoint}) {
    EXPECT_EQ(linesOf(WindowState(form2Table()), RunKind::GeneralModel, regional), Lines{});
    EXPECT_EQ(linesOf(WindowState(powerTable()), RunKind::Power, regional), Lines{});
    EXPECT_EQ(linesOf(WindowState(form3Table()), RunKind::GeneralModel, regional), Lines{});
    EXPECT_EQ(linesOf(WindowState(form3Table()), RunKind::Scripts, regional), Lines{});
  }
  // The viral load window is checked under the comma only. Its default deviations, such as
  // "0,025", are also read regionally, so under kPoint they do give notes, as a case below
  // expects.
  EXPECT_EQ(linesOf(WindowState(form1Table()), RunKind::ViralLoad, kComma), Lines{});
}

// One window set up for one run. The table is held as a function so that each case can build its
// own WindowState from the defaults, and notes is the complete expected list in order.
struct FieldCase {
  const char* name;
  const WindowTable& (*table)();
  RunKind run;
  RegionalSettings regional;
  // The texts are applied on top of the defaults, so a case lists only what it changes; an empty
  // list judges the defaults themselves.
  std::vector<std::pair<const char16_t*, const char16_t*>> texts;  // control, text (states as "0"/"1")
  Lines notes;
};

TEST(ReadingNotes, EachFieldIsJudgedByTheReadingItsRunMakes) {
  // One text can be read twice by the same run. Under kPoint the default "0,025" is 0,025 in the
  // dispersion matrix (tolerant) but 25 in the effect scale (regional), and both values go into a
  // single note. Cases that type a suspicious text and expect no note for it check that fields the
  // run does not read stay silent.
  const FieldCase cases[] = {
      {"the issue's example",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"Mu", u"8.34"}},
       {"Mu=8.34 se lee como 834 (la coma es el separador decimal)"}},
      {"tolerant fields ignore the separator",
       &form2Table,
       RunKind::GeneralModel,
       kPoint,
       {{u"Mu", u"8,34"}, {u"txtSdvError", u"0.5"}},
       {"txtSdvError=0.5 se lee como 5 (la coma es el separador decimal)"}},
      {"counts",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"txtNumCasos", u"1.000"}, {u"txtNumReplicas", u"1O0"}, {u"txtNumVisitas", u"abc"}},
       {"txtNumCasos=1.000 se lee como 1 (el punto es el separador decimal)",
        "txtNumReplicas=1O0 se lee como 1 (solo se lee '1')",
        "txtNumVisitas=abc se lee como 0 (no empieza por un número)"}},
      {"a decimal field without a number",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"txtSdvError", u""}},
       {"txtSdvError= se lee como 0 (está vacío)"}},
      {"only the groups the run has",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"txtNumGrupos", u"2"}, {u"txtEffectSize(1)", u"0.3"}, {u"txtEffectSize(2)", u"0.3"}},
       {"txtEffectSize(1)=0.3 se lee como 3 (la coma es el separador decimal)"}},
      {"formula 3 shifts by the regional reading",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"chkModelMixte", u"0"}, {u"txtEffectSize(1)", u"1.5"}, {u"txtCorrelacion(1)", u"0.95"}},
       {"txtEffectSize(1)=1.5 se lee como 15 (el separador decimal es ',')",
        "txtCorrelacion(1)=0.95 se lee como 95 (la coma es el separador decimal)"}},
      {"formula 1 reads no correlation nor generic sd",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"txtCorrelacion(1)", u"0.95"}, {u"txtSdvModel", u"0.5"}},
       {}},
      // An empty rate takes the general one: only a typed one is read, and
      // only for the groups and visits the run has; the effect of the value
      // only where a mechanism uses it.
      {"the dropout's rates and effect",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"txtNumGrupos", u"2"},
        {u"txtAbandonoGrupo(1)", u""},
        {u"txtAbandonoGrupo(2)", u"12.5"},
        {u"txtAbandonoGrupo(3)", u"12.5"},
        {u"txtAbandonoVisita(2)", u"7,5%"},
        {u"txtAbandonoVisita(3)", u"0.5"},
        {u"txtEfectoAbandono", u"0.5"}},
       {"txtAbandonoGrupo(2)=12.5 se lee como 125 (la coma es el separador decimal)",
        "txtAbandonoVisita(2)=7,5% se lee como 7,5 (solo se lee '7,5')"}},
      {"the effect of the value under MNAR",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"chkAbandonoDefinitivo", u"1"},
        {u"optMecanismo(1)", u"0"},
        {u"optMecanismo(3)", u"1"},
        {u"txtEfectoAbandono", u"0.5"}},
       {"txtEfectoAbandono=0.5 se lee como 5 (la coma es el separador decimal)"}},
      {"the random effects' sds in the covariance kind",
       &form3Table,
       RunKind::GeneralModel,
       kComma,
       {{u"optTipusMatriu(1)", u"1"}, {u"txtSdv(1)", u"0.821"}},
       {"txtSdv(1)=0.821 se lee como 821 (la coma es el separador decimal)"}},
      // The random effects' means and sds move and scale the effects under
      // formula 1, whichever kind the matrix is.
      {"the random effects' means and sds",
       &form2Table,
       RunKind::GeneralModel,
       kComma,
       {{u"txtSdv(0)", u"0.5"}, {u"txtSdv(2)", u"0.5"}, {u"txtMedia(0)", u"0.5"}, {u"txtMedia(2)", u"0.5"}},
       {"txtMedia(0)=0.5 se lee como 5 (la coma es el separador decimal)",
        "txtSdv(0)=0.5 se lee como 5 (la coma es el separador decimal)",
        "txtMedia(2)=0.5 se lee como 5 (la coma es el separador decimal)",
        "txtSdv(2)=0.5 se lee como 5 (la coma es el separador decimal)"}},
      {"no random effects under formula 2",
       &form2Table,
       RunKind::Power,
       kComma,
       {{u"chkVariacionPaciente", u"0"}, {u"txtSdv(0)", u"0.5"}, {u"txtMedia(2)", u"0.5"}},
       {}},
      {"the fit takes every visit's time under formula 3",
       &powerTable,
       RunKind::Power,
       kComma,
       {{u"chkModelMixte", u"0"}, {u"txtVisita(2)", u"0.5"}},
       {"txtVisita(2)=0.5 se lee como 5 (la coma es el separador decimal)"}},
      {"the power study's level",
       &powerTable,
       RunKind::Power,
       kComma,
       {{u"txtNivel", u"0,05abc"}},
       {"txtNivel=0,05abc se lee como 0,05 (solo se lee '0,05')"}},
      {"the power study's level 0.05",
       &powerTable,
       RunKind::Power,
       kComma,
       {{u"txtNivel", u"0.05"}},
       {"txtNivel=0.05 se lee como 5 (la coma es el separador decimal)"}},
      {"the summary's level",
       &powerTable,
       RunKind::PowerSummary,
       kComma,
       {{u"txtNivel", u"0,1.5"}, {u"Mu", u"8.34"}},
       {"txtNivel=0,1.5 se lee como 0,15 (la coma es el separador decimal)"}},
      {"the viral load under a decimal point",
       &form1Table,
       RunKind::ViralLoad,
       kPoint,
       {},
       {"txtSdv(1)=0,025 se lee como 0,025 en la matriz de dispersión y como 25 en la escala del efecto "
        "(el separador decimal es '.')",
        "txtSdv(2)=0,821 se lee como 0,821 en la matriz de dispersión y como 821 en la escala del efecto "
        "(el separador decimal es '.')",
        "txtSdv(3)=0,019 se lee como 0,019 en la matriz de dispersión y como 19 en la escala del efecto "
        "(el separador decimal es '.')",
        "txtSdv(0)=2,52 se lee como 252 en el grupo 1 y como 2,52 en el grupo 2 (el separador decimal es '.')"}},
      {"a regional text the run cannot read",
       &form1Table,
       RunKind::ViralLoad,
       kComma,
       {{u"txtMedia(1)", u"abc"}},
       {"! txtMedia(1)=abc no se puede leer: No coinciden los tipos: 'abc' no es un número"}},
      {"the scripts read the visits two ways",
       &form3Table,
       RunKind::Scripts,
       kComma,
       {{u"txtNumVisitas", u"3.5"}},
       {"txtNumVisitas=3.5 se lee como 35 en el fichero de condición y como 4 como fila de visita "
        "(el separador decimal es ','; el punto es el separador decimal; se redondea a un número entero)"}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState w(c.table());
    for (const auto& [control, text] : c.texts) {
      // Looking the control up first turns a misspelled name in the table into a clear failure,
      // and its kind decides whether the text is typed or becomes a state.
      const ControlSpec* entry = w.find(control);
      ASSERT_NE(entry, nullptr);
      // A state is taken from the first character alone, so "1" gives 1 and only single-digit
      // states can be written in the table.
      if (entry->kind == ControlKind::Text) w.setText(control, text);
      else w.setState(control, text[0] - u'0');
    }
    // The whole list is compared, so an unexpected extra note or a change of order fails the case
    // just as a missing note does.
    EXPECT_EQ(linesOf(w, c.run, c.regional), c.notes);
  }
}

// Whatever a run reads is judged: a field whose text, made unreadable,
// fails the run naming it has a note of its own for that run, under each
// formula, matrix kind and mechanism.
TEST(ReadingNotes, EveryFieldWhoseTextFailsTheRunIsJudged) {
  using Boxes = std::vector<std::pair<const char16_t*, int>>;
  // Each row switches boxes away from the defaults, and the empty row keeps them. Going by the
  // cases above, the defaults are formula 1, chkVariacionPaciente=0 is formula 2 and
  // chkModelMixte=0 is formula 3. A new option that makes a run read other fields needs a row here
  // to be covered.
  const Boxes designs[] = {
      {},
      {{u"optTipusMatriu(1)", 1}},
      {{u"chkVariacionPaciente", 0}},
      {{u"chkVariacionPaciente", 0}, {u"chkCV", 1}},
      {{u"chkModelMixte", 0}},
      {{u"chkAbandonoDefinitivo", 1}, {u"optMecanismo(2)", 1}},
  };
  struct Run {
    const WindowTable& (*table)();
    RunKind kind;
  };
  const Run runs[] = {
      {&form2Table, RunKind::GeneralModel}, {&form3Table, RunKind::GeneralModel}, {&powerTable, RunKind::Power}};
  for (const Run& run : runs) {
    // Counted for each run over all the designs together, so one window that stops failing cannot
    // hide behind the others.
    int failures = 0;
    for (const Boxes& boxes : designs) {
      WindowState base(run.table());
      base.setText(u"txtNumGrupos", u"2");
      base.setText(u"txtNumReplicas", u"2");
      // The windows do not all have the same boxes. A missing one is skipped, and the design then
      // runs with whatever settings remain.
      for (const auto& [box, state] : boxes)
        if (base.has(box)) base.setState(box, state);
      for (const ControlSpec& c : base.table().controls) {
        if (c.kind != ControlKind::Text) continue;
        // Each field is spoiled in a fresh copy, so only one text is bad at a time and a failure
        // can be traced to it.
        WindowState w = base;
        // An overflowing number is used because "abc" would not do: the tolerant and
        // leading-number readings take it as 0 and the run could go on.
        w.setText(c.name, u"1e400");
        bool named = false;
        FakeEnvironment f;
        RunEnvironment env = f.env();
        if (run.kind == RunKind::Power) {
          PowerStudyOptions options;
          options.writeDataFile = false;
          PowerStudyResult result;
          runPowerStudy(w, env, options, result);
        } else {
          mSimularModelGeneral(bindGeneralModel(w), env);
        }
        // The run must have named this control and no other. A field that the design does not read
        // leaves the run without such a failure and is skipped, since it needs no judgement.
        named = f.screen.failedControls == std::vector<Text>{Text(c.name)};
        if (!named) continue;
        ++failures;
        // The readings are asked of the same spoiled window that the run has just failed on, so
        // both sides see identical boxes and texts.
        const std::vector<FieldReading> read = fieldReadings(w, run.kind);
        EXPECT_TRUE(std::any_of(read.begin(), read.end(), [&](const FieldReading& r) { return r.control == c.name; }))
            << toUtf8(Text(c.name)) << " fails the run of " << toUtf8(Text(base.table().name)) << " unjudged";
      }
    }
    // Without this floor the test would pass with nothing checked if runs stopped reporting the
    // controls they fail on.
    EXPECT_GT(failures, 60);  // the check saw the fields fail
  }
}

// Every decimal field a study reads is flagged when typed with a point: a
// field whose "0.5" gives the study another outcome than "0,5" has a
// misread note (which --estricto refuses), under each formula.
TEST(ReadingNotes, EveryFieldWhosePointChangesTheStudyIsFlagged) {
  using Boxes = std::vector<std::pair<const char16_t*, int>>;
  const Boxes designs[] = {{}, {{u"chkVariacionPaciente", 0}}, {{u"chkModelMixte", 0}}};
  // Reduces a study to one string, its screen messages followed by the contents of its files, so
  // two studies count as equal when everything they show and write is equal. Each call has its own
  // FakeEnvironment, so nothing carries over from one run to the next.
  auto outcome = [](WindowState w) {
    FakeEnvironment f;
    RunEnvironment env = f.env();
    PowerStudyOptions options;
    // The data file is left out, so a difference has to show in the messages or in the other files
    // of the study.
    options.writeDataFile = false;
    PowerStudyResult result;
    runPowerStudy(w, env, options, result);
    std::string all;
    for (const Text& m : f.screen.messages) all += toUtf8(m) + "\n";
    // The files' bytes, whatever their names.
    for (const auto& named : f.files.files) all += named.second;
    return all;
  };
  int changed = 0;
  for (const Boxes& boxes : designs) {
    WindowState base(powerTable());
    base.setText(u"txtNumGrupos", u"2");
    base.setText(u"txtNumReplicas", u"2");
    for (const auto& [box, state] : boxes) base.setState(box, state);
    for (const ControlSpec& c : base.table().controls) {
      if (c.kind != ControlKind::Text) continue;
      // The two copies differ in this one text. A tolerant field reads 5 against 0.5, whereas a
      // Whole16 count reads 0 from both: 0.5 rounds to the even 0, and the comma ends the number
      // after the 0.
      WindowState point = base, comma = base;
      point.setText(c.name, u"0.5");
      comma.setText(c.name, u"0,5");
      // Equal outcomes mean that the separator made no difference in this design, so no note is
      // demanded for the field.
      if (outcome(point) == outcome(comma)) continue;
      ++changed;
      // Only the window with the point is judged, and the note must have misread set; a note that
      // the text is unreadable would not satisfy the check.
      const std::vector<ReadingNote> notes = readingNotes(point, RunKind::Power, kComma);
      EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                              [&](const ReadingNote& n) { return n.misread && n.control == c.name; }))
          << toUtf8(Text(c.name)) << "=0.5 changes the study unflagged";
    }
  }
  EXPECT_GT(changed, 10);  // the check saw the point matter
}

// Both runs read txtVisita(1), and both take "0.5" as 5. Passing them together must merge the
// equal judgements into one note rather than repeat the line for each run.
TEST(ReadingNotes, AWindowWithTwoRunsJudgesAFieldOncePerReading) {
  WindowState w(form3Table());
  w.setText(u"txtVisita(1)", u"0.5");
  const RunKind both[] = {RunKind::GeneralModel, RunKind::Scripts};
  const std::vector<ReadingNote> notes = readingNotes(w, both, kComma);
  // The size is asserted before notes[0] is used, because indexing an empty vector is undefined.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(noteLine(notes[0]), u"txtVisita(1)=0.5 se lee como 5 (la coma es el separador decimal)");
}

// The note needs two conditions at once: more than one replicate, and chkEfectosIndependientes at
// 0. The default window meets both, and each is then removed separately to see the note disappear.
TEST(SharedPatients, ARunOfSeveralReplicatesFromEffectsDrawnOnceSaysSo) {
  WindowState general(form2Table());
  EXPECT_EQ(sharedPatientsNote(general),
            u"las réplicas y los grupos comparten los efectos de los pacientes (chkEfectosIndependientes=0)");
  general.setState(u"chkEfectosIndependientes", 1);
  EXPECT_FALSE(sharedPatientsNote(general));
  // A new window is built because the previous one already has the box at 1, which would suppress
  // the note whatever the number of replicates.
  WindowState one(form2Table());
  one.setText(u"txtNumReplicas", u"1");
  EXPECT_FALSE(sharedPatientsNote(one));
  // The viral load window has a wording of its own, which speaks of the replicates sharing the
  // effects and leaves the groups out.
  WindowState viral(form1Table());
  EXPECT_EQ(sharedPatientsNote(viral),
            u"las réplicas comparten los efectos de los pacientes (chkEfectosIndependientes=0)");
}

}  // namespace
}  // namespace simensayo
