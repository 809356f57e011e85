#include "notes/text_readings.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "common/run_error.h"
#include "numerics/leading_number.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

bool skipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool allSkipped(TextView t) {
  for (char16_t c : t)
    if (!skipped(c)) return false;
  return true;
}

// The characters that leading-number reading takes as its number: [begin,
// end), blanks inside included, following the reading's own grammar.
struct NumberSpan {
  size_t begin = 0, end = 0;
  bool number = false;  // a digit was read
};

NumberSpan scanLeadingNumber(TextView t) {
  NumberSpan s;
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && skipped(t[i])) ++i;
  s.begin = s.end = i;
  auto digitsOf = [&](size_t j, int radix) {
    bool any = false;
    for (; j < n; ++j) {
      const char16_t c = t[j];
      if (skipped(c)) continue;
      int d = -1;
      if (isDigit(c)) d = c - u'0';
      else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
      else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
      if (d < 0 || d >= radix) break;
      any = true;
      s.end = j + 1;
    }
    return any;
  };
  if (i < n && t[i] == u'&') {
    size_t j = i + 1;
    while (j < n && skipped(t[j])) ++j;
    if (j < n && (t[j] == u'H' || t[j] == u'h')) s.number = digitsOf(j + 1, 16);
    else if (j < n && (t[j] == u'O' || t[j] == u'o')) s.number = digitsOf(j + 1, 8);
    return s;
  }
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
  bool point = false;
  for (; i < n; ++i) {
    const char16_t c = t[i];
    if (skipped(c)) continue;
    if (isDigit(c)) {
      s.number = true;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
    s.end = i + 1;
  }
  if (!s.number) {
    s.end = s.begin;
    return s;
  }
  if (i < n && (t[i] == u'E' || t[i] == u'e' || t[i] == u'D' || t[i] == u'd')) {
    size_t j = i + 1;
    while (j < n && skipped(t[j])) ++j;
    if (j < n && (t[j] == u'+' || t[j] == u'-')) ++j;
    for (; j < n; ++j) {
      if (skipped(t[j])) continue;
      if (!isDigit(t[j])) break;
      s.end = j + 1;
    }
  }
  return s;
}

// Whether the digits and group separators of a whole part are grouped as a
// person groups thousands: 1 to 3 digits, not starting with 0, then groups
// of exactly 3. Blanks are left out first.
bool groupedLikeThousands(TextView whole, char16_t group) {
  Text w;
  for (char16_t c : whole)
    if (!skipped(c)) w.push_back(c);
  if (!w.empty() && (w[0] == u'+' || w[0] == u'-')) w.erase(0, 1);
  const size_t first = w.find(group);
  if (first == Text::npos) return true;
  if (first == 0 || first > 3 || w[0] == u'0') return false;
  for (size_t i = 0; i < first; ++i)
    if (!isDigit(w[i])) return false;
  for (size_t i = first; i < w.size(); i += 4) {
    if (w[i] != group || w.size() - i < 4) return false;
    for (size_t k = 1; k <= 3; ++k)
      if (!isDigit(w[i + k])) return false;
  }
  return true;
}

Text quoted(TextView t) {
  size_t b = 0, e = t.size();
  while (b < e && skipped(t[b])) ++b;
  while (e > b && skipped(t[e - 1])) --e;
  return u"'" + Text(t.substr(b, e - b)) + u"'";
}

void addReason(TextReading& r, TextView reason) {
  r.doubtful = true;
  if (!r.reasons.empty()) r.reasons += u"; ";
  r.reasons += reason;
}

// The failure's description, for a reading or rounding that throws.
template <class F>
bool tryReading(TextReading& r, F&& read) {
  try {
    read();
    return true;
  } catch (const RunError& e) {
    r.readable = false;
    r.failure = e.description();
  } catch (const std::exception& e) {
    r.readable = false;
    r.failure = fromUtf8(e.what());
  }
  return false;
}

bool applyRounding(TextReading& r, Rounding rounding) {
  if (rounding == Rounding::None) return true;
  return tryReading(r, [&] {
    const double whole =
        rounding == Rounding::Whole16 ? static_cast<double>(round16(r.value)) : static_cast<double>(round32(r.value));
    if (whole != r.value) addReason(r, u"se redondea a un número entero");
    r.value = whole;
  });
}

// Blank text, or a text whose start is no number: read as 0.
void noNumber(TextReading& r, TextView text) {
  addReason(r, allSkipped(text) ? u"está vacío" : u"no empieza por un número");
}

// Characters after the number that the reading leaves out.
void leftOut(TextReading& r, TextView text, const NumberSpan& s) {
  if (!allSkipped(text.substr(s.end))) addReason(r, u"solo se lee " + quoted(text.substr(s.begin, s.end - s.begin)));
}

TextReading tolerant(TextView text) {
  TextReading r;
  if (!tryReading(r, [&] { r.value = mValorNumeric(text); })) return r;
  // The reading's own change of the text: commas to points, points to blanks.
  Text changed(text);
  for (char16_t& c : changed) {
    if (c == u',') c = u'.';
    else if (c == u'.') c = u' ';
  }
  NumberSpan s = scanLeadingNumber(changed);
  if (!s.number) {
    noNumber(r, text);
    return r;
  }
  // The blanks the reading skipped first may have been points (".5").
  s.begin = 0;
  while (skipped(text[s.begin])) ++s.begin;
  // A point is a group separator only inside a whole part grouped by
  // thousands; elsewhere (after the decimal comma, in the exponent, "8.34",
  // ".5", "0.025") it was meant as a decimal point.
  const TextView number = text.substr(s.begin, s.end - s.begin);
  if (number.find(u'.') != TextView::npos) {
    size_t wholeEnd = number.find_first_of(u",EeDd");
    if (wholeEnd == TextView::npos) wholeEnd = number.size();
    const bool pointsInWhole = number.find(u'.', wholeEnd) == TextView::npos;
    if (!pointsInWhole || !groupedLikeThousands(number.substr(0, wholeEnd), u'.'))
      addReason(r, u"la coma es el separador decimal");
  }
  leftOut(r, text, s);
  return r;
}

TextReading leading(TextView text, Rounding rounding) {
  TextReading r;
  if (!tryReading(r, [&] { r.value = leadingNumber(text); })) return r;
  const NumberSpan s = scanLeadingNumber(text);
  if (!s.number) {
    noNumber(r, text);
    applyRounding(r, rounding);
    return r;
  }
  if (text.substr(s.begin, s.end - s.begin).find(u'.') != TextView::npos)
    addReason(r, u"el punto es el separador decimal");
  leftOut(r, text, s);
  applyRounding(r, rounding);
  return r;
}

TextReading regionalNumber(TextView text, Rounding rounding, const RegionalSettings& regional) {
  TextReading r;
  if (!tryReading(r, [&] { r.value = regionalReading(text, regional); })) return r;
  // The reading takes the whole text or fails, so a group separator can only
  // stand in the whole part.
  if (text.find(regional.group) != TextView::npos) {
    size_t wholeEnd = text.find_first_of(Text{regional.decimal, u'E', u'e'});
    if (wholeEnd == TextView::npos) wholeEnd = text.size();
    if (!groupedLikeThousands(text.substr(0, wholeEnd), regional.group))
      addReason(r, u"el separador decimal es '" + Text(1, regional.decimal) + u"'");
  }
  applyRounding(r, rounding);
  return r;
}

// A number or a ';'-separated list of them, each item whole under the
// regional separators and without a group separator: read as typed or not
// at all (the value: the first item's).
TextReading strictNumbers(TextView text, const RegionalSettings& regional) {
  TextReading r;
  for (size_t begin = 0;;) {
    const size_t end = text.find(u';', begin);
    const TextView item = text.substr(begin, end == TextView::npos ? TextView::npos : end - begin);
    if (item.find(regional.group) != TextView::npos) {
      r.readable = false;
      r.failure = u"«" + Text(item) + u"» no es un número";
      return r;
    }
    double value = 0;
    if (!tryReading(r, [&] { value = regionalReading(item, regional); })) return r;
    if (begin == 0) r.value = value;
    if (end == TextView::npos) return r;
    begin = end + 1;
  }
}

}  // namespace

TextReading readText(TextView text, NumberReading reading, Rounding rounding, const RegionalSettings& regional) {
  switch (reading) {
    case NumberReading::Tolerant: {
      TextReading r = tolerant(text);
      if (r.readable) applyRounding(r, rounding);
      return r;
    }
    case NumberReading::LeadingNumber:
      return leading(text, rounding);
    case NumberReading::Regional:
      return regionalNumber(text, rounding, regional);
    case NumberReading::RegionalStrict:
      return strictNumbers(text, regional);
  }
  return {};
}

Text valueText(double value, NumberReading reading, const RegionalSettings& regional) {
  if (std::fabs(value) < 9e15 && value == std::floor(value)) return regionalText(static_cast<int64_t>(value));
  switch (reading) {
    case NumberReading::Tolerant:
      return regionalText(value, RegionalSettings::withDecimal(u','));
    case NumberReading::LeadingNumber:
      return regionalText(value, RegionalSettings::withDecimal(u'.'));
    case NumberReading::Regional:
    case NumberReading::RegionalStrict:
      break;
  }
  return regionalText(value, regional);
}

}  // namespace simensayo
