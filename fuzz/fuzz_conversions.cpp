// The number conversions: leading-number and tolerant reading, regional
// reading, 16- and 32-bit rounding, regional number text, pattern text and
// mPuntDecimal. None may crash or overflow a buffer; failures are RunErrors
// of the documented kinds; and the round trips that hold are checked.
//
// Input: one selector byte (decimal separator and which 8 bytes are a
// number), then the bytes of a text read as 16-bit characters.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/run_error.h"
#include "fuzz_support.h"
#include "numerics/leading_number.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"
#include "viral_load/text_format.h"

using namespace simensayo;
using fuzzing::finding;

namespace {

template <class F>
void expectOnly(ErrorKind a, ErrorKind b, F&& f) {
  try {
    f();
  } catch (const RunError& e) {
    if (e.kind() != a && e.kind() != b) finding("a conversion failed with an unexpected kind");
  }
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

void roundings(double x) {
  const double r = roundHalfEven(x);
  if (std::isfinite(x)) {
    if (std::fabs(r - x) > 0.5) finding("rounding moved more than half");
    if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0.0) finding("a half did not go to even");
  }
  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    if (round16(x) != r) finding("16-bit rounding differs from the nearest whole number");
  });
  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    if (round32(x) != r) finding("32-bit rounding differs from the nearest whole number");
  });
}

void numberTexts(double x, const RegionalSettings& rs) {
  const char decimal = static_cast<char>(rs.decimal);
  char buf[kNumberTextMax];
  if (!std::isfinite(x)) return;
  // 15 significant digits read back and written again give the same text
  // (at the very top of the range the rounded text lies beyond it).
  const Text text = regionalText(x, rs);
  if (text.size() > kNumberTextMax) finding("regional number text too long");
  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    if (regionalText(regionalReading(text, rs), rs) != text) finding("regional number text does not round-trip");
  });
  if (formatDouble(buf, x, decimal) != text.size()) finding("the char form differs in length");

  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    const float f = narrow32(x);
    const Text single = regionalText(f, rs);
    if (regionalText(regionalReadingSingle(single, rs), rs) != single)
      finding("single regional number text does not round-trip");
  });
  // The viral-load file's direct form of "#.000" is pattern text itself.
  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    const float f = narrow32(x);
    char direct[kPatternTextMax], general[kPatternTextMax];
    const size_t n = formatValue(direct, f, decimal);
    if (std::string_view(direct, n) != std::string_view(general, formatPattern(general, f, 0, 3, decimal)))
      finding("the viral-load value differs from pattern text #.000");
  });
  for (int decimals : {0, 2, 3, 20})
    for (int whole : {0, 1, 8}) {
      char pattern[kPatternTextMax];
      const size_t n = formatPattern(pattern, x, whole, decimals, decimal);
      if (n > kPatternTextMax) finding("pattern text too long");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const RegionalSettings rs = RegionalSettings::withDecimal(selector & 1 ? u'.' : u',');
  Text text((size - 1) / 2, u'\0');
  std::memcpy(text.data(), data + 1, text.size() * 2);
  // Many interesting texts are plain ASCII; odd selectors widen bytes instead.
  if (selector & 2) text.assign(data + 1, data + size);

  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    const double lead = leadingNumber(text);
    if (std::isnan(lead)) finding("leading-number reading gave NaN");
    bool separators = false;
    for (char16_t c : text) separators |= c == u',' || c == u'.';
    if (!separators && text.size() < 32767 && mValorNumeric(text) != lead)
      finding("tolerant reading differs from leading-number reading without separators");
  });
  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    const double tolerant = mValorNumeric(text);
    roundings(tolerant);
    numberTexts(tolerant, rs);
  });
  expectOnly(ErrorKind::TypeMismatch, ErrorKind::Overflow, [&] {
    const double r = regionalReading(text, rs);
    if (!std::isfinite(r)) finding("regional reading gave a value that is not finite");
    // Blanks around do not change the reading.
    if (regionalReading(u" " + text + u"\t", rs) != r) finding("blanks around changed the reading");
    numberTexts(r, rs);
  });
  expectOnly(ErrorKind::TypeMismatch, ErrorKind::Overflow, [&] { round16(text, rs); });

  expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
    const Text point = mPuntDecimal(text);
    if (point.size() != text.size()) finding("mPuntDecimal changed the length");
    const size_t comma = text.find(u',');
    for (size_t i = 0; i < text.size(); ++i)
      if (point[i] != (i == comma ? u'.' : text[i])) finding("mPuntDecimal changed another character");
  });

  if (size >= 9) {
    double x;
    std::memcpy(&x, data + 1, sizeof x);
    roundings(x);
    numberTexts(x, rs);
    expectOnly(ErrorKind::Overflow, ErrorKind::Overflow, [&] {
      const Text pattern = text.substr(4, 24);
      const Text out = patternText(x, pattern, rs);
      if (!out.empty() && isBlank(out[0])) finding("pattern text starts with a blank");
    });
  }
  return 0;
}
