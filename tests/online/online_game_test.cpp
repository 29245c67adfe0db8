// The room's game: the rules decide, seat by seat, and a record replays to the same game.
#include "online/online_game.h"

#include <gtest/gtest.h>

#include "rules/random_source.h"

namespace tumbrix::online {
namespace {

// A legal pit for the side to move, picked by the generator.
PositionIndex SomeLegalPit(const OnlineGame& game, RandomGenerator& pick) {
  std::vector<PositionIndex> legal;
  for (PositionIndex pit = 0; pit < kPositionCount; ++pit) {
    if (game.Judge(game.ToMove(), pit) == MoveVerdict::Legal) legal.push_back(pit);
  }
  return legal.at(static_cast<std::size_t>(pick.NextUniform() * static_cast<double>(legal.size())));
}

TEST(OnlineGame, DealsTheStonesPerPitWithPlayerOneToMove) {
  for (std::int16_t stones = 3; stones <= 6; ++stones) {
    const OnlineGame game(12345, stones);
    const auto counts = game.Counts();
    for (PositionIndex position = 0; position < kPositionCount; ++position) {
      EXPECT_EQ(counts[position], IsStore(position) ? 0 : stones) << position;
    }
    EXPECT_EQ(game.ToMove(), Seat::First);
    EXPECT_FALSE(game.Over());
  }
}

TEST(OnlineGame, JudgesEachSeatByTurnRowAndStones) {
  OnlineGame game(7, 3);
  EXPECT_EQ(game.Judge(Seat::Second, 3), MoveVerdict::NotYourTurn);
  EXPECT_EQ(game.Judge(Seat::First, 3), MoveVerdict::NotYourPit);
  EXPECT_EQ(game.Judge(Seat::First, 7), MoveVerdict::NotYourPit);
  EXPECT_EQ(game.Judge(Seat::First, 0), MoveVerdict::NotYourPit);
  for (PositionIndex pit = 8; pit <= 13; ++pit) {
    EXPECT_EQ(game.Judge(Seat::First, pit), MoveVerdict::Legal) << pit;
  }
  game.Play(8);
  const Seat mover = game.ToMove();
  if (mover == Seat::First) {
    EXPECT_EQ(game.Judge(Seat::First, 8), MoveVerdict::EmptyPit);
  } else {
    EXPECT_EQ(game.Judge(Seat::First, 9), MoveVerdict::NotYourTurn);
  }
}

TEST(OnlineGame, GamesEndWithinTheLongestRecordAndReplayToTheSameGame) {
  RandomGenerator pick(0.5);
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const auto stones = static_cast<std::int16_t>(3 + seed % 4);
    OnlineGame game(seed * 7919, stones);
    while (!game.Over()) {
      ASSERT_LT(game.moves().size(), kMaxMovesPerGame);
      game.Play(SomeLegalPit(game, pick));
    }
    for (PositionIndex pit = 0; pit < kPositionCount; ++pit) {
      EXPECT_EQ(game.Judge(game.ToMove(), pit), MoveVerdict::GameOver);
    }
    const std::optional<OnlineGame> replayed =
        OnlineGame::Replay(game.seed(), game.stones_per_pit(), game.moves());
    ASSERT_TRUE(replayed);
    EXPECT_EQ(replayed->Counts(), game.Counts());
    EXPECT_TRUE(replayed->Over());
    const auto counts = game.Counts();
    EXPECT_EQ(counts[0] + counts[7], 12 * stones);
  }
}

TEST(OnlineGame, ReplayRefusesARecordWithAMoveOutOfTurn) {
  OnlineGame game(99, 4);
  RandomGenerator pick(0.25);
  for (int i = 0; i < 6 && !game.Over(); ++i) game.Play(SomeLegalPit(game, pick));
  std::vector<PositionIndex> moves = game.moves();
  ASSERT_TRUE(OnlineGame::Replay(99, 4, moves));
  // The same pit for the other side's row: never legal where the first one was.
  moves[3] = static_cast<PositionIndex>(OppositePit(moves[3]));
  EXPECT_FALSE(OnlineGame::Replay(99, 4, moves));
  EXPECT_FALSE(OnlineGame::Replay(99, 4, {7}));
  EXPECT_FALSE(OnlineGame::Replay(99, 4, {1}));
}

}  // namespace
}  // namespace tumbrix::online
