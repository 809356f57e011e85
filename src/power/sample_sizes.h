#pragma once
// The texts of a power curve: the sizes it is drawn at (txtTamanos, patients
// per group, ';'-separated), the power it searches for
// (txtPotenciaObjetivo), and the patients of each group at one size.

#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"

namespace simensayo {

// The largest count of patients in one group: a 16-bit count.
inline constexpr int kLargestGroupSize = 32767;

// txtTamanos: whole numbers of patients per group between ';' (blanks
// around each are left out), in ascending order whatever order they were
// typed in. Fails with InvalidArgument, naming txtTamanos and the size, on
// an empty list or size, a size that is not a whole number, one below 2 or
// above kLargestGroupSize, and a size given twice.
std::vector<int> readSampleSizes(TextView text);

// txtPotenciaObjetivo: tolerant reading; fails outside (0, 1), saying what
// was read when it is not what was typed ("0.8" is 8).
double targetPower(TextView text);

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
