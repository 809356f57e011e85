/*
 * Checks two steps that prepare a power run: ticking the independent patients box where the window
 * has one, and reading the significance level with a decimal comma, where a bad text throws a
 * RunError that names its field.
 */
#include "power/power_run.h"

#include <gtest/gtest.h>

#include "common/run_error.h"

namespace simensayo {
namespace {

TEST(PowerRun, IndependentPatientsAreTickedWhereTheWindowHasThem) {
  const ControlSpec with[] = {{u"txtNumCasos", ControlKind::Text, u"10"},
                              {u"chkEfectosIndependientes", ControlKind::CheckBox, nullptr, 0}};
  // A state keeps its table by reference.
  const WindowTable withTable{u"Form2", with};
  WindowState ticked(withTable);
  ticked.setState(u"chkEfectosIndependientes", 2);  // grey is not ticked
  forceIndependentPatients(ticked);
  EXPECT_EQ(ticked.state(u"chkEfectosIndependientes"), 1);

  // A window without the control is run as it stands.
  const ControlSpec without[] = {{u"txtNumCasos", ControlKind::Text, u"10"}};
  const WindowTable withoutTable{u"Form2", without};
  WindowState plain(withoutTable);
  forceIndependentPatients(plain);
  EXPECT_FALSE(plain.has(u"chkEfectosIndependientes"));
  EXPECT_EQ(plain.text(u"txtNumCasos"), u"10");
}

TEST(PowerRun, TheLevelIsBetweenZeroAndOne) {
  EXPECT_DOUBLE_EQ(significanceLevel(u"0,05"), 0.05);
  // Both ends are refused, as are values beyond them, an empty text and a number too large for a
  // double.
  for (const char16_t* bad : {u"0", u"1", u"1,5", u"-0,1", u"", u"1e400"}) {
    try {
      significanceLevel(bad);
      ADD_FAILURE() << toUtf8(bad);
    } catch (const RunError& e) {
      EXPECT_EQ(e.control(), u"txtNivel");
    }
  }
}

// The two failures differ in wording. With a decimal comma the point in '0.05' does not mark
// decimals, so it reads as 5 and the message quotes that value; 1E400 overflows while being read,
// so there is no value to quote.
TEST(PowerRun, TheLevelsFailureSaysWhatWasRead) {
  const struct {
    const char16_t* text;
    const char16_t* description;
  } cases[] = {
      {u"0.05",
       u"Llamada a procedimiento o argumento no válidos: el nivel de significación (txtNivel) debe "
       u"estar entre 0 y 1: '0.05' se lee como 5"},
      {u"1E400", u"Desbordamiento: el nivel de significación (txtNivel) '1E400' no se puede leer"},
  };
  for (const auto& c : cases) {
    try {
      significanceLevel(c.text);
      ADD_FAILURE() << toUtf8(c.text);
    } catch (const RunError& e) {
      // The whole description is compared, so a change of wording in the program has to be made
      // here too.
      EXPECT_EQ(toUtf8(e.description()), toUtf8(c.description));
      EXPECT_EQ(e.control(), u"txtNivel");
    }
  }
}

}  // namespace
}  // namespace simensayo
