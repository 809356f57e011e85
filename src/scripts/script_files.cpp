/*
 * Writes four script texts for an outside simulator, pasting a record's texts into fixed lines of
 * code. The texts are first checked as numbers, because a pasted text becomes part of a statement;
 * then the files are opened, filled and closed in turn. The scripts work together through
 * attributes of the simulated entity: initialisation sets the treatment, the random effects, the
 * start time and a visit counter of 0, the condition tests that counter, and the iteration
 * computes a value, advances the counter and stores the wait that the jump-time script returns.
 * The output fields of the record must be derived before the writing starts.
 */
#include "scripts/script_files.h"

#include "common/design_limits.h"
#include "common/reading.h"
#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

const Text kQ = u"\"";

// ASCII digits alone count, so a digit of another alphabet makes the text no number.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A number as the scripts' language reads one: an optional sign, digits with
// at most one point, an optional exponent; blanks around it.
bool isScriptNumber(TextView text) {
  size_t i = 0, end = text.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (i < end && blank(text[i])) ++i;
  while (end > i && blank(text[end - 1])) --end;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) ++i;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." alone, a
  // bare sign or an empty text is refused.
  size_t digits = 0;
  while (i < end && isDigit(text[i])) ++i, ++digits;
  if (i < end && text[i] == u'.') {
    ++i;
    while (i < end && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) ++i;
    size_t exponent = 0;
    while (i < end && isDigit(text[i])) ++i, ++exponent;
    // An "e" must be followed by a digit: "2e" and "2e+" are refused.
    if (exponent == 0) return false;
  }
  // Whatever is left over refuses the text. "1,5e-3" arrives as "1.5e-3" and is used up to its
  // end; "1,234,5" arrives as "1.234,5" and stops at the second comma.
  return i == end;
}

// The text as it goes into a script (its first comma a point), refused unless
// it is a number.
Text scriptNumber(TextView text, const char16_t* field) {
  Text pasted = mPuntDecimal(text);
  if (!isScriptNumber(pasted)) throw ScriptTextRefused(field);
  return pasted;
}

// All five treatment slopes are checked whatever the number of groups, since the iteration script
// pastes all five; an empty one is therefore refused, even above the last group.
void checkPastedNumbers(const ParametrosScripts& p) {
  checkTypedScriptNumbers(p);
  scriptNumber(p.sAlfa, u"txtAlfa");
  scriptNumber(p.sFijaVisita, u"txtFijaVisita");
  for (int k = 0; k < kScriptGroups; ++k) scriptNumber(p.sParTrat[k], kParTratControls[k]);
}

// For whole numbers, which need no regional settings because they have no decimal separator.
Text digits(int value) { return regionalText(static_cast<int64_t>(value)); }

// The path is glued as typed. A line break cannot be part of a file name on
// the systems the scripts are made for, so such a prefix fails at the open.
// A name the system refuses names the folder field, txtPath.
TextFile openScript(RunEnvironment& env, const Text& prefix, TextView name) {
  constexpr char16_t kPath[] = u"txtPath";
  if (prefix.find_first_of(u"\r\n") != Text::npos)
    failInField(kPath, ErrorKind::BadFileName, u"la carpeta contiene un salto de línea");
  return TextFile(openTypedPath(env.files, prefix + Text(name), kPath));
}

// The counter starts at 0, so the bound is one above the last visit: with 3 visits typed the test
// is "< 4", which holds for visits 0 to 3.
void writeCondicio(TextFile& f, const ParametrosScripts& p, const RegionalSettings& regional) {
  const Text bound = readingField(u"txtNumVisitas", [&] {
    return regionalText(checkedDouble(regionalReading(p.sNumVisitas, regional) + 1), regional);
  });
  f.writeLine(Text(u"CurrentEntity.GetAttributeValue (") + kQ + u"visita" + kQ + u") < " + bound);
}

// Draws the entity's treatment from one uniform number b, cut into steps of width j = 1 / groups.
// With 2 groups j is 0.5: b = 0.7 fails b < j * 1, passes b < j * 2 and gives treatment 2. The
// ElseIf order matters, as each bound also covers the steps below it.
void writeInicialitzacio(TextFile& f, const ParametrosScripts& p, const RegionalSettings& regional) {
  const double g = readingField(u"txtNumGrupos", [&] { return leadingNumber(p.sNumGrupos); });
  const int16_t n = readingField(u"txtNumGrupos", [&] { return round16(g); });
  f.writeLine(TextView(u"Dim b"));
  f.writeLine(TextView(u"Dim j"));
  f.writeLine(TextView(u"b = Simulator.GetUniform(0, 1)"));
  f.writeLine(u"j =" + mPuntDecimal(patternText(1.0 / g, u"##.00", regional)));
  for (int k = 1; k <= n; ++k) {
    f.writeLine(Text(k == 1 ? u"     If b < (j *" : u"     elseIf b < (j *") + digits(k) + u") Then");
    f.writeLine(Text(u"         CurrentEntity.SetAttributeValue ") + kQ + u"tractament" + kQ + u", " + digits(k));
    f.writeLine(Text(u"         CurrentEntity.SetAttributeString ") + kQ + u"forma" + kQ + u", " + kQ +
                u"HumanResource.wrl" + kQ);
  }
  // Closes the If that the pass for k = 1 opens, so the script is well formed only with at least
  // one group.
  f.writeLine(TextView(u"     End If"));
  f.writeLine(Text(u"CurrentEntity.SetAttributeValue ") + kQ + u"visita" + kQ + u", 0");
  f.writeLine(Text(u"CurrentEntity.SetAttributeValue ") + kQ + u"b0" + kQ + u", Simulator.GetNormal(0," +
              mPuntDecimal(p.sSdv0) + u")");
  f.writeLine(Text(u"CurrentEntity.SetAttributeValue ") + kQ + u"b1" + kQ + u", Simulator.GetNormal(0," +
              mPuntDecimal(p.sSdv1) + u")");
  f.writeLine(Text(u"CurrentEntity.SetAttributeValue ") + kQ + u"generateTime" + kQ + u", Simulator.CurrentTime()");
}

// The iteration file only refers to visit rows the window has.
void checkVisitRow(const ParametrosScripts& p) {
  // Rounds before the range test, so the accepted whole numbers are 0 to kVisitRows - 1.
  constexpr char16_t kVisits[] = u"txtNumVisitas";
  const int16_t v = readingField(kVisits, [&] { return round16(leadingNumber(p.sNumVisitas)); });
  if (v < 0 || v >= kVisitRows)
    failInField(kVisits, ErrorKind::SubscriptOutOfRange, u"hay como máximo 10 visitas (V0 a V9)");
}

// The random effects b0 and b1 are read back from the entity and so stay the same over its visits,
// while eij is drawn anew at each run of the script.
void writeIteracio(TextFile& f, const ParametrosScripts& p) {
  auto line = [&f](const Text& text) { f.writeLine(TextView(text)); };
  line(u"Dim numVisita");
  line(u"numVisita = CurrentEntity.GetAttributeValue(" + kQ + u"visita" + kQ + u")");
  line(u"Dim segonsXmes");
  line(u"Dim tt");
  line(u"Dim temps");
  line(u"tt = Simulator.GetNormal(0, 0.5)");
  line(u"segonsXmes = 365.25*24*60*60/12");
  line(u"If (numVisita = 0) Then");
  line(u"     temps = segonsXmes * 1");
  line(u"ElseIf (numVisita = 1) Then");
  line(u"     temps = segonsXmes * 2 + segonsXmes * tt");
  line(u"Else");
  line(u"     temps = segonsXmes * 3 + segonsXmes * tt");
  line(u"End If");
  // The normal draw has no lower limit: at visit 1 a tt below -2 makes segonsXmes * (2 + tt)
  // negative, so the wait is floored at 0.
  line(u"If temps < 0 Then temps = 0 End If");
  line(u"CurrentEntity.SetAttributeValue " + kQ + u"temps" + kQ + u", temps");
  line(u"Dim b0");
  line(u"Dim b1");
  line(u"b0 = CurrentEntity.GetAttributeValue(" + kQ + u"b0" + kQ + u")");
  line(u"b1 = CurrentEntity.GetAttributeValue(" + kQ + u"b1" + kQ + u")");
  line(u"Dim currentTime");
  line(u"Dim initialTime");
  line(u"Dim totalTime");
  line(u"Dim Visitaij");
  line(u"currentTime = Simulator.currentTime()");
  line(u"initialTime = CurrentEntity.GetAttributeValue(" + kQ + u"generateTime" + kQ + u")");
  line(u"totalTime = currentTime - initialTime");
  line(u"Visitaij = totalTime / 365.25 * 12");
  line(u"Dim k");
  line(u"k = CurrentEntity.GetAttributeValue(" + kQ + u"tractament" + kQ + u")");
  line(u"Dim eij");
  line(u"eij = Simulator.GetNormal(0," + mPuntDecimal(p.sSdvError) + u")");
  line(u"Dim VarPrinc");
  // Every branch is written whatever the number of groups: a branch above it
  // carries what its txtParTrat element holds.
  for (int k = 1; k <= kScriptGroups; ++k) {
    // Intercept plus slope times time: with alfa 18, fixed slope 2, treatment slope 1 and no
    // random terms, Visitaij = 3 gives 18 + (2 + 1) * 3 = 27.
    line((k == 1 ? Text(u"If k = ") : Text(u"ElseIf k = ")) + digits(k) + u" Then");
    line(u"     VarPrinc = (" + mPuntDecimal(p.sAlfa) + u" + b0) + (" + mPuntDecimal(p.sFijaVisita) + u" + " +
         mPuntDecimal(p.sParTrat[k - 1]) + u" + b1 ) * Visitaij + eij");
  }
  line(u"End If");
  line(u"Dim nom");
  line(u"nom = " + kQ + u"VarPrinc" + kQ);
  // Uses the counter before it is advanced below, so the first visit's value goes to VarPrinc0.
  line(u"nom = nom & numVisita");
  line(u"CurrentEntity.SetAttributeValue nom, VarPrinc");
  line(u"numVisita = numVisita + 1");
  line(u"CurrentEntity.SetAttributeValue " + kQ + u"visita" + kQ + u", numVisita");
}

void writeTempsSalt(TextFile& f) { f.writeLine(Text(u"CurrentEntity.GetAttributeValue(") + kQ + u"temps" + kQ + u")"); }

}  // namespace

// The field goes into the description and also into the error's control, which mPrepararScripts
// passes on to the screen with the message.
ScriptTextRefused::ScriptTextRefused(TextView field)
    : RunError(ErrorKind::TypeMismatch,
               Text(field) + u" no es un número, y en los scripts ese texto sería código: solo se admite un número") {
  inControl(Text(field));
}

void checkTypedScriptNumbers(const ParametrosScripts& p) {
  scriptNumber(p.sMu, u"Mu");
  scriptNumber(p.sSdv0, u"txtSdv(0)");
  scriptNumber(p.sSdv1, u"txtSdv(1)");
  scriptNumber(p.sSdvError, u"txtSdvError");
}

// Repeats the check of the typed texts that mPrepararScripts makes before deriving, so a direct
// caller is covered too.
void mGenerarScripts(const ParametrosScripts& p, RunEnvironment& env) {
  checkPastedNumbers(p);
  const Text& prefix = p.sPath;
  {
    TextFile f = openScript(env, prefix, kCondicioFile);
    writeCondicio(f, p, env.regional);
    f.close();
  }
  {
    TextFile f = openScript(env, prefix, kInicialitzacioFile);
    writeInicialitzacio(f, p, env.regional);
    f.close();
  }
  // Comes after two files are complete: a visit count out of range leaves those two written and
  // the iteration and jump-time files unopened.
  checkVisitRow(p);
  {
    TextFile f = openScript(env, prefix, kIteracioFile);
    writeIteracio(f, p);
    f.close();
  }
  {
    TextFile f = openScript(env, prefix, kTempsSaltFile);
    writeTempsSalt(f);
    f.close();
  }
}

}  // namespace simensayo
