/*
 * Reads the sizes and the target of a power curve, and works out what a curve size means for each
 * group. readSampleSizes and targetPower refuse bad text with an error tied to the field it came
 * from. groupSizesAt scales unequal groups from the first one, and mostSearchSteps bounds the
 * halvings needed between neighbouring sizes, relying on the ascending order that readSampleSizes
 * returns.
 */
#include "power/sample_sizes.h"

#include <algorithm>
#include <string>

#include "common/reading.h"
#include "common/regional_settings.h"
#include "common/run_error.h"
#include "common/window_state.h"
#include "numerics/number_text.h"
#include "numerics/rounding.h"
#include "numerics/tolerant_reading.h"

namespace simensayo {
namespace {

constexpr char16_t kSizes[] = u"txtTamanos";

Text counted(long n) {
  const std::string s = std::to_string(n);
  return Text(s.begin(), s.end());
}

[[noreturn]] void failSizes(Text detail) { failInField(kSizes, ErrorKind::InvalidArgument, std::move(detail)); }

// Line breaks do not count as blank, so one inside the list is refused as a character that is not
// a digit.
bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<int> readSampleSizes(TextView text) {
  std::vector<int> sizes;
  size_t start = 0;
  bool any = false;
  for (char16_t c : text) any = any || !blank(c);
  if (!any) failSizes(u"la lista de tamaños (txtTamanos) está vacía");
  for (int item = 1;; ++item) {
    // With no further semicolon, find gives npos and min turns it into the end of the text. After
    // a trailing semicolon start equals text.size(), so "10; 20;" fails with its item 3 empty.
    const size_t end = std::min(text.find(u';', start), text.size());
    TextView size = text.substr(start, end - start);
    while (!size.empty() && blank(size.front())) size.remove_prefix(1);
    while (!size.empty() && blank(size.back())) size.remove_suffix(1);
    if (size.empty()) failSizes(u"el tamaño " + counted(item) + u" de la lista (txtTamanos) está vacío");
    long value = 0;
    for (char16_t c : size) {
      // Signs and decimals are refused too: "-5" and "10,5" both fail here.
      if (c < u'0' || c > u'9')
        failSizes(u"el tamaño '" + Text(size) + u"' de la lista (txtTamanos) no es un número entero de pacientes");
      // The cap keeps a long string of digits from overflowing value, which is why the too-large
      // message below quotes the typed text instead.
      value = std::min<long>(value * 10 + (c - u'0'), 1L << 40);
    }
    if (value < 2)
      failSizes(u"el tamaño " + counted(value) +
                u" de la lista (txtTamanos) es demasiado pequeño: cada grupo necesita al menos 2 pacientes");
    if (value > kLargestGroupSize)
      failSizes(u"el tamaño " + Text(size) + u" de la lista (txtTamanos) pasa de " + counted(kLargestGroupSize) +
                u" pacientes por grupo");
    // Compares values, not texts, so "20; 020" is a repeat.
    if (std::find(sizes.begin(), sizes.end(), value) != sizes.end())
      failSizes(u"el tamaño " + counted(value) + u" aparece dos veces en la lista (txtTamanos)");
    sizes.push_back(static_cast<int>(value));
    if (end == text.size()) break;
    start = end + 1;
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

double targetPower(TextView text) {
  constexpr char16_t kTarget[] = u"txtPotenciaObjetivo";
  double target = 0;
  try {
    target = readingField(kTarget, [&] { return mValorNumeric(text); });
  } catch (RunError& e) {
    failInField(kTarget, e.kind(),
                u"la potencia objetivo (txtPotenciaObjetivo) '" + Text(text) + u"' no se puede leer");
  }
  // Written as a negated range so that a NaN is refused as well.
  if (!(target > 0.0 && target < 1.0)) {
    const Text read = regionalText(target, RegionalSettings::withDecimal(u','));
    failInField(kTarget, ErrorKind::InvalidArgument,
                u"la potencia objetivo (txtPotenciaObjetivo) debe estar entre 0 y 1" +
                    (read == text ? Text() : u": '" + Text(text) + u"' se lee como " + read));
  }
  return target;
}

// With unequal groups n is the size of the first group and the others keep their typed proportion
// to it: typed 20 and 10 with n = 30 give 30 and 15.
std::vector<int> groupSizesAt(const GroupGrowth& growth, int groups, int n) {
  std::vector<int> sizes(static_cast<size_t>(std::max(groups, 0)), n);
  if (growth.equal || groups < 2) return sizes;
  const int first = growth.typed.empty() ? 0 : growth.typed[0];
  if (first < 1)
    failInField(u"txtNumPacGrupo(0)", ErrorKind::InvalidArgument,
                u"con grupos desiguales los tamaños de la curva son los del primer grupo, y el primer grupo "
                u"(txtNumPacGrupo(0)) no tiene pacientes");
  for (int g = 2; g <= groups; ++g) {
    const int typed = static_cast<size_t>(g - 1) < growth.typed.size() ? growth.typed[g - 1] : 0;
    // The product is taken in double, so it cannot overflow an int, and the limit is checked
    // before the cast back.
    const double scaled = roundHalfEven(static_cast<double>(n) * typed / first);
    if (scaled > kLargestGroupSize)
      failInField(elementName(u"txtNumPacGrupo", static_cast<size_t>(g - 1)), ErrorKind::InvalidArgument,
                  u"con " + counted(n) + u" pacientes en el primer grupo, el grupo " + counted(g) + u" tendría " +
                      counted(static_cast<long>(scaled)) + u", más de " + counted(kLargestGroupSize));
    // No group falls below one patient: typed 100 and 10 with n = 2 scale to 0.2, which becomes 1.
    sizes[g - 1] = std::max(1, static_cast<int>(scaled));
  }
  return sizes;
}

// Counts the halvings that bring the widest gap down to 1, keeping the larger half each time: a
// gap of 10 goes 5, 3, 2, 1, so 4 steps. An empty list or a single size gives 0.
int mostSearchSteps(std::span<const int> sizes) {
  int most = 0;
  for (size_t i = 1; i < sizes.size(); ++i) {
    int gap = sizes[i] - sizes[i - 1], steps = 0;
    while (gap > 1) {
      gap = (gap + 1) / 2;
      ++steps;
    }
    most = std::max(most, steps);
  }
  return most;
}

}  // namespace simensayo
