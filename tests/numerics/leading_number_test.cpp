/*
 * Checks that a text of plain digits reads as its number.
 */
#include "numerics/leading_number.h"
#include <gtest/gtest.h>
TEST(X, Y) { EXPECT_EQ(simensayo::leadingNumber(u"12"), 12.0); }
