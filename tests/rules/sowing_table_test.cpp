#include <gtest/gtest.h>

#include <vector>

#include "view/number_text.h"

namespace tumbrix {
namespace {

TEST(SowingTable, FirstLineOfTheNumberTextIsOneCounterClockwiseCycle) {
  NumberTextReader reader;
  const SowingTable table = ReadSowingTable(reader);

  EXPECT_EQ(table, (SowingTable{8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 7}));
  // From the right end of the upper row, every position once, then back to the start.
  std::vector<int> cycle = {6};
  for (int step = 0; step < kPositionCount; ++step) cycle.push_back(table[cycle.back()]);
  EXPECT_EQ(cycle, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 7, 6}));
  // The reader is left at the first sprite.
  EXPECT_EQ(reader.read_position(), reader.SpriteStart(SpriteName::ExitLabel));
}

}  // namespace
}  // namespace tumbrix
