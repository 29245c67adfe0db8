// A caller's fault stops a debug build at once instead of corrupting the board.
#include <gtest/gtest.h>

#include "rules/rules.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::BoardWithCounts;
using testing::Stones;
using testing::TestGame;

TEST(RulesPreconditionsDeathTest, CallerFaultsAreCaughtInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the checks are compiled out of release builds";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestGame game;
  game.state.board = BoardWithCounts({1, 2, 2, 2, 2, 2, 0, 1, 2, 2, 2, 2, 2, 2});
  EXPECT_DEBUG_DEATH(PlayMove(game.context, 7), "only a pit");
  EXPECT_DEBUG_DEATH(PlayMove(game.context, 6), "needs stones");
  EXPECT_DEBUG_DEATH(ClearPosition(game.context, 14, 0), "IsPosition");
  game.state.board[3] = Stones({1, 4});
  EXPECT_DEBUG_DEATH(TransferStones(game.context, 3, 0), "IsStoneColour");
#endif
}

}  // namespace
}  // namespace tumbrix
