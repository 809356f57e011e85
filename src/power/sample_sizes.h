#pragma once
// The patients of each group of a power curve at one size (the texts of the
// curve are read with the study's, general_model/study_inputs.h).

#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"
#include "general_model/study_inputs.h"

namespace simensayo {

// How the groups grow with the size: all equal (chkNumPac ticked), or each
// keeping its typed ratio to the first group (txtNumPacGrupo(g), as the run
// rounds them).
struct GroupGrowth {
  bool equal = true;
  std::vector<int> typed;  // group g at g - 1; unequal groups only
};

// The patients of groups 1..groups at size n: n each, or n in the first
// group and round(n typed_g / typed_1) in group g, at least 1. Fails with
// InvalidArgument (naming the control) for unequal groups whose first group
// has no patients, and for a group that would pass kLargestGroupSize.
std::vector<int> groupSizesAt(const GroupGrowth& growth, int groups, int n);

// The most halvings the search can take between two neighbouring sizes of
// the grid (0 for a grid of one size): the sizes it may add.
int mostSearchSteps(std::span<const int> sizes);

}  // namespace simensayo
