/*
 * Works out the group sizes of a power curve at one grid size, and how many halvings a search
 * between neighbouring sizes may need. Unequal groups are scaled from the first group, and
 * impossible sizes fail naming the control at fault.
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

Text counted(long n) {
  const std::string s = std::to_string(n);
  return Text(s.begin(), s.end());
}

}  // namespace

std::vector<int> groupSizesAt(const GroupGrowth& growth, int groups, int n) {
  std::vector<int> sizes(static_cast<size_t>(std::max(groups, 0)), n);
  if (growth.equal || groups < 2) return sizes;
  const int first = growth.typed.empty() ? 0 : growth.typed[0];
  // Also keeps the division below from dividing by zero.
  if (first < 1)
    failInField(u"txtNumPacGrupo(0)", ErrorKind::InvalidArgument,
                u"con grupos desiguales los tamaños de la curva son los del primer grupo, y el primer grupo "
                u"(txtNumPacGrupo(0)) no tiene pacientes");
  for (int g = 2; g <= groups; ++g) {
    const int typed = static_cast<size_t>(g - 1) < growth.typed.size() ? growth.typed[g - 1] : 0;
    // Computed in double, so n times the typed size cannot overflow an int. With 20 and 15 typed,
    // n = 10 gives 7.5 and so 8, while n = 30 gives 22.5 and so 22.
    const double scaled = roundHalfEven(static_cast<double>(n) * typed / first);
    // Checked before the conversion to int, which therefore stays in range.
    if (scaled > kLargestGroupSize)
      failInField(elementName(u"txtNumPacGrupo", static_cast<size_t>(g - 1)), ErrorKind::InvalidArgument,
                  u"con " + counted(n) + u" pacientes en el primer grupo, el grupo " + counted(g) + u" tendría " +
                      counted(static_cast<long>(scaled)) + u", más de " + counted(kLargestGroupSize));
    sizes[g - 1] = std::max(1, static_cast<int>(scaled));
  }
  return sizes;
}

int mostSearchSteps(std::span<const int> sizes) {
  int most = 0;
  for (size_t i = 1; i < sizes.size(); ++i) {
    int gap = sizes[i] - sizes[i - 1], steps = 0;
    while (gap > 1) {
      // Rounds up to follow the larger half: a gap of 20 goes 10, 5, 3, 2, 1, which is five steps.
      // Sizes should ascend; a gap of 1 or less adds none.
      gap = (gap + 1) / 2;
      ++steps;
    }
    most = std::max(most, steps);
  }
  return most;
}

}  // namespace simensayo
