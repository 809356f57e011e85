/*
 * Gathers from a window what a power study needs and validates the texts that stand beside its
 * design. The window's name decides the design: the trial by visits fills marginal and the primary
 * visit, and another window fills design. Level, target and sizes are wrapped as readings around
 * the parsers further down, while options, check boxes and file names are taken directly. The
 * parsers share one habit: a text that reads as something other than what was typed is reported
 * with both forms.
 */
#include "general_model/study_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/run_error.h"
#include "general_model/general_model_binding.h"
#include "numerics/message_numbers.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

constexpr char16_t kSizes[] = u"txtTamanos";

Text counted(long n) {
  const std::string s = std::to_string(n);
  return Text(s.begin(), s.end());
}

[[noreturn]] void failSizes(Text detail) { failInField(kSizes, ErrorKind::InvalidArgument, std::move(detail)); }

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

Text textOf(const WindowState& w, TextView control) { return w.has(control) ? w.text(control) : Text(); }

// The option of a group selected, counted from 0; 0 where none is.
int selectedOption(const WindowState& w, TextView group) {
  // Options are numbered from 1 without gaps: the first name the window lacks ends the search.
  // With option 3 selected the result is 2.
  for (size_t i = 1; w.has(elementName(group, i)); ++i)
    if (w.state(elementName(group, i)) == 1) return static_cast<int>(i - 1);
  return 0;
}

// A fraction of the study, tolerant reading: "el nivel de significación
// (txtNivel) '...' no se puede leer" where the reading fails.
double fractionText(TextView text, const char16_t* control, const Text& what) {
  try {
    return readingField(control, [&] { return mValorNumeric(text); });
  } catch (RunError& e) {
    // The failure keeps its kind but gets a message that quotes the text, so callers that tell
    // failures apart by kind are unaffected.
    failInField(control, e.kind(), what + u" '" + messageExcerpt(text) + u"' no se puede leer");
  }
}

// Fails unless value is in (0, 1), saying what was read where it is not
// what was typed ("0.05" is 5).
void checkFraction(double value, TextView text, const char16_t* control, const Text& what) {
  // NaN satisfies neither comparison and so goes on to fail like a value out of range.
  if (value > 0.0 && value < 1.0) return;
  // The value is written back with a decimal comma and compared with the typed text. "0.05" comes
  // back as "5", so the message adds what was read; "5" comes back unchanged and nothing is added.
  const Text read = regionalText(value, RegionalSettings::withDecimal(u','));
  failInField(control, ErrorKind::InvalidArgument,
              what + u" debe estar entre 0 y 1" +
                  (read == text ? Text() : u": '" + messageExcerpt(text) + u"' se lee como " + read));
}

// txtVisitaPrincipal: the number k of txtVisita(k), after the baseline;
// empty, the last visit.
Reading<int> readPrimaryVisit(const WindowState& window, const MarginalInputs& design,
                              const RegionalSettings& regional) {
  static constexpr char16_t kPrimary[] = u"txtVisitaPrincipal";
  const Text typed = textOf(window, kPrimary);
  return Reading<int>::reading({{Text(kPrimary), NumberReading::RegionalStrict}}, [&design, typed, regional]() -> int {
    const int visits = design.visits.get();
    // An empty text also passes this test, so empty and blank both mean the last visit: with 3
    // visits, number 2, since visits count from 0 at the baseline.
    if (std::all_of(typed.begin(), typed.end(), blank)) return visits - 1;
    double k = 0;
    try {
      k = regionalReading(typed, regional);
    } catch (const RunError&) {
      // A number below the allowed range stands for unreadable text, so both cases end in the same
      // message below.
      k = -1;
    }
    // Checked while still a double, so fractions and values too large for an int are refused
    // before the cast. With 3 visits only 1 and 2 pass.
    if (k != std::floor(k) || k < 1 || k > visits - 1)
      failInField(kPrimary, ErrorKind::InvalidArgument,
                  u"txtVisitaPrincipal: «" + typed +
                      u"» no es una visita tras el basal: ha de ser el número k de "
                      u"txtVisita(k), de 1 a " +
                      counted(visits - 1) + u", o quedar vacío (la última)");
    return static_cast<int>(k);
  });
}

}  // namespace

StudyInputs readStudyInputs(const WindowState& window, const RegionalSettings& regional) {
  StudyInputs in;
  if (TextView(window.table().name) == kMarginalWindow) {
    in.marginal.emplace(readMarginalInputs(window, regional));
    // Must follow the line above: the primary visit is checked against the visit count held in
    // marginal.
    in.primaryVisit = readPrimaryVisit(window, *in.marginal, regional);
  } else {
    in.design = readGeneralModelInputs(bindGeneralModel(window), regional);
  }
  const Text level = textOf(window, u"txtNivel"), target = textOf(window, u"txtPotenciaObjetivo"),
             sizes = textOf(window, u"txtTamanos");
  in.level = Reading<double>::reading({u"txtNivel"}, [&] { return significanceLevel(level); });
  in.target = Reading<double>::reading({u"txtPotenciaObjetivo"}, [&] { return targetPower(target); });
  in.sizes = Reading<std::vector<int>>::of(kSizes, [&] { return readSampleSizes(sizes); });
  in.analysis = selectedOption(window, u"optAnalisis");
  in.dfRule = selectedOption(window, u"optGradosLibertad");
  in.covariance = selectedOption(window, u"optCovarianza");
  // A window without this check box gives false here, replacing the member's initial true.
  in.equalGroups = window.has(u"chkNumPac") && window.state(u"chkNumPac") == 1;
  in.robust = window.has(u"chkRobusto") && window.state(u"chkRobusto") == 1;
  in.resultsFile = textOf(window, u"txtResultados");
  in.curveFile = textOf(window, u"txtCurva");
  return in;
}

// The design's fields come first, then the primary visit, the level and, for a curve, the target.
// The sizes are not listed.
std::vector<FieldOfRun> StudyInputs::fieldsRead(InputsUse use) const {
  std::vector<FieldOfRun> out = marginal ? marginal->fieldsRead(use) : design.fieldsRead(use);
  for (const FieldRead& f : primaryVisit.fields()) out.push_back({f});
  for (const FieldRead& f : level.fields()) out.push_back({f});
  if (use == InputsUse::Curve)
    for (const FieldRead& f : target.fields()) out.push_back({f});
  return out;
}

double significanceLevel(TextView nivel) {
  constexpr char16_t kNivel[] = u"txtNivel";
  const Text what = u"el nivel de significación (txtNivel)";
  const double level = fractionText(nivel, kNivel, what);
  // A text with no number at its start reads as 0: say what it is.
  size_t first = 0;
  while (first < nivel.size() && (nivel[first] == u' ' || nivel[first] == u'\t')) ++first;
  if (first < nivel.size() && (nivel[first] == u'+' || nivel[first] == u'-')) ++first;
  if (first < nivel.size() && (nivel[first] == u',' || nivel[first] == u'.')) ++first;
  const bool startsANumber = first < nivel.size() && nivel[first] >= u'0' && nivel[first] <= u'9';
  // Tells a text without a number from a typed zero: "abc" fails here as a type mismatch, while
  // "0" starts with a digit and fails below as out of range. A sign and one separator may come
  // before the digit, so ",05" counts as a number.
  if (level == 0.0 && !startsANumber)
    failInField(kNivel, ErrorKind::TypeMismatch, what + u" no es un número: '" + messageExcerpt(nivel) + u"'");
  checkFraction(level, nivel, kNivel, what);
  return level;
}

std::vector<int> readSampleSizes(TextView text) {
  std::vector<int> sizes;
  size_t start = 0;
  bool any = false;
  for (char16_t c : text) any = any || !blank(c);
  if (!any) failSizes(u"la lista de tamaños (txtTamanos) está vacía");
  for (int item = 1;; ++item) {
    // Without a further ';' the item runs to the end of the text, which is also what ends the loop
    // below.
    const size_t end = std::min(text.find(u';', start), text.size());
    TextView size = text.substr(start, end - start);
    while (!size.empty() && blank(size.front())) size.remove_prefix(1);
    while (!size.empty() && blank(size.back())) size.remove_suffix(1);
    // Said by its place, since an empty item has no size to name.
    if (size.empty())
      failSizes(u"el elemento " + counted(item) +
                u".º de la lista (txtTamanos) está vacío: entre dos ';', o tras el "
                u"último, falta un tamaño");
    int64_t value = 0;  // 64 bits on every system
    for (char16_t c : size) {
      if (c < u'0' || c > u'9')
        failSizes(u"el tamaño '" + messageExcerpt(size) +
                  u"' de la lista (txtTamanos) no es un número entero de pacientes");
      // The cap of 2^40 keeps a long run of digits from overflowing: ten times it, plus 9, still
      // fits in 64 bits. A capped value is beyond an int, so it still fails the upper limit below.
      value = std::min<int64_t>(value * 10 + (c - u'0'), int64_t{1} << 40);
    }
    if (value < 2)
      failSizes(u"el tamaño " + counted(value) +
                u" de la lista (txtTamanos) es demasiado pequeño: cada grupo necesita al menos 2 pacientes");
    // Quotes the typed digits, since value may have been capped and would show another number.
    if (value > kLargestGroupSize)
      failSizes(u"el tamaño " + messageExcerpt(size) + u" de la lista (txtTamanos) pasa de " +
                counted(kLargestGroupSize) + u" pacientes por grupo");
    // Compares values rather than texts, so "10;010" is a duplicate.
    if (std::find(sizes.begin(), sizes.end(), value) != sizes.end())
      failSizes(u"el tamaño " + counted(value) + u" aparece dos veces en la lista (txtTamanos)");
    sizes.push_back(static_cast<int>(value));
    // A ';' at the very end leaves end short of the text's size, so the loop goes round once more
    // and "10;20;" fails on an empty third item.
    if (end == text.size()) break;
    start = end + 1;
  }
  // Sorted only after the loop, so failures are met in the order the sizes were typed.
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

double targetPower(TextView text) {
  constexpr char16_t kTarget[] = u"txtPotenciaObjetivo";
  const Text what = u"la potencia objetivo (txtPotenciaObjetivo)";
  const double target = fractionText(text, kTarget, what);
  checkFraction(target, text, kTarget, what);
  return target;
}

}  // namespace simensayo
