/*
 * Lets a batch run take numbers written with a decimal point while its own readings keep the forms
 * they expect. The functions share one WindowState: defaults get a point, pointReadingProblems
 * checks the texts, and translate then rewrites them in place according to the ControlReadings
 * gathered for each control. The check has to come before the rewrite, because translate passes
 * over what it cannot parse and may leave a comma that the check would refuse. typedWindow lays
 * the typed texts over a copy, so the run's window keeps its rewritten ones.
 */
#include "batch/point_reading.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "batch/run_warnings.h"
#include "notes/field_readings.h"
#include "numerics/message_numbers.h"
#include "numerics/point_reading.h"

namespace simensayo {
namespace {

constexpr char16_t kSizes[] = u"txtTamanos";

// A default that is a number with a decimal comma (or none): a numeric field.
bool numericDefault(const ControlSpec& c) {
  // The null test comes before the copy below, since a string cannot be built from a null pointer.
  if (c.kind != ControlKind::Text || c.defaultText == nullptr) return false;
  Text t = c.defaultText;
  std::replace(t.begin(), t.end(), u',', u'.');
  return pointReading(t).has_value();
}

// How the run reads a control: every reading of it, whether one counts.
struct ControlReadings {
  // The flags are not exclusive: one run may read the same control in several ways, and runText
  // then needs a form that suits them all.
  bool count = false, tolerant = false, leading = false, regional = false;
};

// std::less<> lets callers look a control up by TextView without building a Text for each search.
std::map<Text, ControlReadings, std::less<>> readingsOf(const std::vector<FieldReading>& fields) {
  std::map<Text, ControlReadings, std::less<>> out;
  for (const FieldReading& f : fields) {
    // The first reading of a control creates its entry with all flags false; later ones add to it,
    // so the order of the fields does not matter.
    ControlReadings& r = out[f.control];
    // Rounding is judged apart from the kind of reading, so a control can be a count and, say,
    // tolerant at once.
    if (f.rounding != Rounding::None) r.count = true;
    switch (f.reading) {
      case NumberReading::Tolerant:
        r.tolerant = true;
        break;
      case NumberReading::LeadingNumber:
        r.leading = true;
        break;
      case NumberReading::Regional:
      case NumberReading::RegionalStrict:
        r.regional = true;
        break;
    }
  }
  return out;
}

std::map<Text, ControlReadings, std::less<>> readingsOfOrder(const Order& order, const WindowState& window) {
  const std::optional<RunKind> run = runOfOrder(order);
  // With no run the map is empty, and callers fall back on the controls whose default is numeric.
  if (!run) return {};
  return readingsOf(fieldReadings(window, *run));
}

bool readsSizes(const Order& order) { return runOfOrder(order) == RunKind::SampleSize; }

std::string quoted(TextView control, TextView text) {
  return toUtf8(control) + "='" + toUtf8(messageExcerpt(text)) + "'";
}

// The text for a run that reads it in these ways.
Text runText(const PointNumber& n, const ControlReadings& r) {
  // The bound is 2^53, below which a double holds every whole number exactly. A larger count falls
  // through to the next line, which also tests r.count.
  if (r.count && std::fabs(n.value) < 9007199254740992.0) return n.wholeDigits();
  // A control read both tolerantly and by its leading number would need a comma for one and a
  // point for the other, so it gets a form with neither.
  if (r.regional || r.count || (r.tolerant && r.leading)) return n.withoutSeparator();
  // Here 8.34 becomes "8,34" for a tolerant reading and stays "8.34" for a leading-number one.
  return n.withDecimal(r.tolerant ? u',' : u'.');
}

// The sizes of a curve: whole numbers between ';'.
std::vector<TextView> sizeItems(TextView text) {
  // The items are views into text, which must outlive them. Empty items are kept so that callers
  // can refuse them: "20; 30;" gives "20", "30" and "", and an empty text gives one empty item.
  std::vector<TextView> items;
  for (size_t start = 0;;) {
    // When no ';' is left, find returns npos and min turns it into the text's length, which marks
    // the last item.
    const size_t end = std::min(text.find(u';', start), text.size());
    TextView item = text.substr(start, end - start);
    while (!item.empty() && item.front() == u' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == u' ') item.remove_suffix(1);
    items.push_back(item);
    if (end == text.size()) return items;
    start = end + 1;
  }
}

void translate(WindowState& window, const std::map<Text, ControlReadings, std::less<>>& readings, bool sizes,
               std::vector<Assignment>* typed) {
  // Unchanged texts are skipped, so typed lists just the controls whose text was altered. The old
  // text is saved before setText replaces it.
  auto set = [&](TextView control, const Text& text) {
    if (text == window.text(control)) return;
    if (typed) typed->push_back({Text(control), window.text(control)});
    window.setText(control, text);
  };
  // A numeric field the run's list leaves out is read tolerantly where it is
  // read at all (the list names every regional reading and every count
  // that a run uses); a whole number reads the same every way.
  for (const ControlSpec& c : window.table().controls) {
    const auto read = readings.find(TextView(c.name));
    if (read == readings.end() && !numericDefault(c)) continue;
    // A text that does not parse is left as it stands, without any report.
    if (const std::optional<PointNumber> n = pointReading(window.text(c.name)))
      set(c.name, runText(*n, read == readings.end() ? ControlReadings{.tolerant = true} : read->second));
  }
  if (sizes && window.has(kSizes)) {
    Text joined;
    for (TextView item : sizeItems(window.text(kSizes))) {
      const std::optional<PointNumber> n = pointReading(item);
      // One bad size leaves the whole list untouched, though the single-number controls above have
      // already been rewritten.
      if (!n || !n->isWhole()) return;
      // Items are rejoined with one form of separator, so "10 ;20" becomes "10; 20".
      joined += (joined.empty() ? u"" : u"; ") + runText(*n, ControlReadings{.count = true});
    }
    set(kSizes, joined);
  }
}

}  // namespace

void pointDefaults(WindowState& window) {
  for (const ControlSpec& c : window.table().controls) {
    // Once "0,05" has become "0.05" it no longer equals its default, so a second call changes
    // nothing. Another text typed with a comma is not converted, and pointReadingProblems reports
    // it.
    if (!numericDefault(c) || window.text(c.name) != TextView(c.defaultText)) continue;
    Text t = c.defaultText;
    std::replace(t.begin(), t.end(), u',', u'.');
    window.setText(c.name, t);
  }
}

std::vector<std::string> pointReadingProblems(const Order& order, const WindowState& window) {
  const std::map<Text, ControlReadings, std::less<>> readings = readingsOfOrder(order, window);
  std::vector<std::string> problems;
  for (const ControlSpec& c : window.table().controls) {
    const auto read = readings.find(TextView(c.name));
    // This is the same filter as in translate, so the controls checked here are the ones rewritten
    // later.
    if (read == readings.end() && !numericDefault(c)) continue;
    const Text& text = window.text(c.name);
    const std::optional<PointNumber> n = pointReading(text);
    if (!n)
      problems.push_back(quoted(c.name, text) +
                         " no es un número escrito con punto decimal, sin separador de miles (como 8.34 o 1e-3)");
    else if (read != readings.end() && read->second.count && !n->isWhole())
      problems.push_back(quoted(c.name, text) + " no es un número entero");
  }
  if (readsSizes(order) && window.has(kSizes))
    for (TextView item : sizeItems(window.text(kSizes))) {
      const std::optional<PointNumber> n = pointReading(item);
      if (!n || !n->isWhole()) {
        problems.push_back(quoted(kSizes, window.text(kSizes)) + ": el tamaño '" + toUtf8(messageExcerpt(item)) +
                           "' no es un número entero escrito con punto decimal");
        // The message already quotes the whole list, so only its first bad size is named.
        break;
      }
    }
  return problems;
}

std::vector<Assignment> readAsWritten(const Order& order, WindowState& window) {
  std::vector<Assignment> typed;
  // The readings depend on the window, and they are worked out in full before translate starts to
  // change it.
  translate(window, readingsOfOrder(order, window), readsSizes(order), &typed);
  return typed;
}

void readDesignAsWritten(WindowState& window) {
  // There is no order to ask here, so the readings are those of a power run; the null pointer
  // means that the former texts are not kept.
  translate(window, readingsOf(fieldReadings(window, RunKind::Power)), false, nullptr);
}

WindowState typedWindow(const WindowState& window, const CommandLine& cl) {
  WindowState w = window;
  for (const Assignment& a : cl.typedTexts) w.setText(a.control, a.text);
  return w;
}

}  // namespace simensayo
