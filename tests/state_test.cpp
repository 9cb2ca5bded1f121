// Program state starts cleared.
#include <gtest/gtest.h>
#include "driver/state.h"

TEST(ProgramState, ClearSetsEverythingToZero) {
  g.mapNumber = 5;
  g.homeName = "x";
  ClearProgramState();
  EXPECT_EQ(g.mapNumber, 0);
  EXPECT_TRUE(g.homeName.empty());
}
