// The texts of a power curve: its list of sizes, its target, and the groups'
// patients at a size.

#include "power/sample_sizes.h"

#include <gtest/gtest.h>

#include "common/run_error.h"

namespace simensayo {
namespace {

// Sizes may be typed in any order, with spaces or tabs around each one: " 50 ;\t20;35 " comes back
// as 20, 35, 50.
TEST(SampleSizes, AreWholeNumbersBetweenSemicolonsInAscendingOrder) {
  EXPECT_EQ(readSampleSizes(u"10; 20; 30; 40; 50; 60; 80; 100"), (std::vector<int>{10, 20, 30, 40, 50, 60, 80, 100}));
  EXPECT_EQ(readSampleSizes(u" 50 ;\t20;35 "), (std::vector<int>{20, 35, 50}));
  // Both ends of the accepted range: 2 and 32767 pass here, while 1 and 32768 are refused in the
  // next test.
  EXPECT_EQ(readSampleSizes(u"32767;2"), (std::vector<int>{2, 32767}));
}

// Repeated sizes are refused rather than merged, and an empty element is reported by its place
// counted from 1, so "10; 20;" fails on its 3rd. The twenty-digit size exceeds any 64-bit integer,
// yet must still be reported as too large with its digits intact.
TEST(SampleSizes, ABadListFailsNamingTheSize) {
  const struct {
    const char16_t* text;
    const char* says;
  } cases[] = {
      {u"", "la lista de tamaños (txtTamanos) está vacía"},
      {u"  ", "la lista de tamaños (txtTamanos) está vacía"},
      {u"10;;20",
       "el elemento 2.º de la lista (txtTamanos) está vacío: entre dos ';', o tras el último, falta un "
       "tamaño"},
      {u"10; 20;", "el elemento 3.º de la lista (txtTamanos) está vacío"},
      {u"10; x", "el tamaño 'x' de la lista (txtTamanos) no es un número entero de pacientes"},
      {u"2,5", "el tamaño '2,5' de la lista (txtTamanos) no es un número entero de pacientes"},
      {u"1.000", "el tamaño '1.000' de la lista (txtTamanos) no es un número entero de pacientes"},
      {u"-5", "el tamaño '-5' de la lista (txtTamanos) no es un número entero de pacientes"},
      {u"10 20", "el tamaño '10 20' de la lista (txtTamanos) no es un número entero de pacientes"},
      {u"0", "el tamaño 0 de la lista (txtTamanos) es demasiado pequeño"},
      {u"10; 1", "el tamaño 1 de la lista (txtTamanos) es demasiado pequeño"},
      {u"32768", "el tamaño 32768 de la lista (txtTamanos) pasa de 32767 pacientes por grupo"},
      {u"99999999999999999999", "el tamaño 99999999999999999999 de la lista (txtTamanos) pasa de 32767"},
      {u"10; 20; 10", "el tamaño 10 aparece dos veces en la lista (txtTamanos)"},
  };
  for (const auto& c : cases) {
    try {
      readSampleSizes(c.text);
      // Reached only when nothing was thrown; the failure is non-fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << toUtf8(c.text);
    } catch (const RunError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
      EXPECT_EQ(e.control(), u"txtTamanos");
      // A substring match, so a case may give just the part of the message that identifies its
      // error.
      EXPECT_NE(toUtf8(e.description()).find(c.says), std::string::npos) << toUtf8(e.description());
    }
  }
}

// The decimal sign here is the comma, so "0.8" reads as 8 and falls outside the range, and text
// without a number reads as 0. Both limits are excluded. "1E400" exceeds a double and gets its own
// message instead of the range one.
TEST(SampleSizes, TheTargetIsAPowerBetweenZeroAndOne) {
  EXPECT_DOUBLE_EQ(targetPower(u"0,8"), 0.8);
  EXPECT_DOUBLE_EQ(targetPower(u"0,95"), 0.95);
  const struct {
    const char16_t* text;
    const char* says;
  } cases[] = {
      {u"0.8", "la potencia objetivo (txtPotenciaObjetivo) debe estar entre 0 y 1: '0.8' se lee como 8"},
      {u"1", "debe estar entre 0 y 1"},
      {u"0", "debe estar entre 0 y 1"},
      {u"abc", "debe estar entre 0 y 1: 'abc' se lee como 0"},
      {u"1E400", "la potencia objetivo (txtPotenciaObjetivo) '1E400' no se puede leer"},
  };
  for (const auto& c : cases) {
    try {
      targetPower(c.text);
      ADD_FAILURE() << toUtf8(c.text);
    } catch (const RunError& e) {
      EXPECT_EQ(e.control(), u"txtPotenciaObjetivo");
      EXPECT_NE(toUtf8(e.description()).find(c.says), std::string::npos) << toUtf8(e.description());
    }
  }
}

TEST(SampleSizes, UnequalGroupsKeepTheirRatioToTheFirst) {
  // With the flag true every group takes the given size, so no typed sizes are needed.
  EXPECT_EQ(groupSizesAt({true, {}}, 3, 25), (std::vector<int>{25, 25, 25}));
  // 30 : 45 : 7 typed; halves go to the even neighbour (3 x 1.5 = 4.5 -> 4);
  // a group rounds to at least one patient.
  const GroupGrowth unequal{false, {30, 45, 7}};
  EXPECT_EQ(groupSizesAt(unequal, 3, 30), (std::vector<int>{30, 45, 7}));
  EXPECT_EQ(groupSizesAt(unequal, 3, 60), (std::vector<int>{60, 90, 14}));
  EXPECT_EQ(groupSizesAt(unequal, 3, 3), (std::vector<int>{3, 4, 1}));
  // 20 x 0 / 10 is 0 patients, raised to the minimum of 1.
  EXPECT_EQ(groupSizesAt({false, {10, 0}}, 2, 20), (std::vector<int>{20, 1}));
  // 10 : 15 at 21: 31.5, to the even 32.
  EXPECT_EQ(groupSizesAt({false, {10, 15}}, 2, 21), (std::vector<int>{21, 32}));
}

// The limit of 32767 also holds for derived groups: 11000 x 30 / 10 = 33000. The control's index
// counts from 0 and the message's group from 1, so group 2 is txtNumPacGrupo(1).
TEST(SampleSizes, AGroupBeyondTheCountOrWithoutAFirstGroupFails) {
  try {
    groupSizesAt({false, {10, 30}}, 2, 11000);
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.control(), u"txtNumPacGrupo(1)");
    EXPECT_NE(toUtf8(e.description()).find("con 11000 pacientes en el primer grupo, el grupo 2 tendría 33000"),
              std::string::npos);
  }
  try {
    // A first group of 0 leaves no ratio to scale by, so the error names that group's field.
    groupSizesAt({false, {0, 30}}, 2, 10);
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.control(), u"txtNumPacGrupo(0)");
  }
}

// Each step leaves at most the larger half of a gap, rounded up, until neighbouring sizes differ
// by 1.
TEST(SampleSizes, TheSearchAddsAtMostTheHalvingsOfTheWidestGap) {
  EXPECT_EQ(mostSearchSteps(std::vector<int>{10, 20, 30, 40, 50, 60, 80, 100}), 5);  // 20 -> 10, 5, 3, 2, 1
  // A single size has no gap to search, and 10 and 11 below have no whole number between them.
  EXPECT_EQ(mostSearchSteps(std::vector<int>{10}), 0);
  EXPECT_EQ(mostSearchSteps(std::vector<int>{10, 11}), 0);
  EXPECT_EQ(mostSearchSteps(std::vector<int>{10, 12}), 1);
  // A gap of 16 goes to 8, 4, 2, 1: four steps.
  EXPECT_EQ(mostSearchSteps(std::vector<int>{10, 26}), 4);
}

}  // namespace
}  // namespace simensayo
