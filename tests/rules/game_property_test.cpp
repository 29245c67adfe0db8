// Whole games with random players and the computer: stones are only ever moved, every game
// ends, and it ends with the board swept and the two counts on the panel.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "opponent/move_choice.h"
#include "rules/rules.h"
#include "support/scripted_random.h"
#include "support/test_game.h"
#include "view/number_text.h"

namespace tumbrix {
namespace {

using testing::AllStoneColoursValid;
using testing::SeededRandom;
using testing::TotalStones;

// Remembers only what the checks need, so that thousands of games stay cheap.
class LastPanelPresentation : public Presentation {
 public:
  void DrawEmptyPosition(PositionIndex) override {}
  // Bad requests are counted rather than asserted here, so one check at the end of the game covers
  // every drawing.
  void DrawStone(PositionIndex position, StoneColour colour) override {
    if (position < 0 || position >= kPositionCount || colour >= kStoneColourCount) ++bad_stones;
  }
  void PlayPickUpSweep() override {}
  void HighlightPosition(PositionIndex, bool) override {}
  // Keeps a copy before blanking the lines, since the caller's panel is emptied by showing it. The
  // copy left after the last move is the final result.
  void ShowMessages(MessagePanel& panel) override {
    last_panel = panel.lines;
    for (auto& line : panel.lines) line.clear();
  }
  void Pause(double) override {}
  void PlayTune(std::string_view) override {}

  std::array<std::string, 4> last_panel;
  int bad_stones = 0;
};

constexpr int kGamesPerStoneCount = 500;
constexpr int kMoveLimit = 1000;

// A random non-empty pit of the side.
PositionIndex RandomPit(const Board& board, Side side, SeededRandom& picker) {
  std::vector<PositionIndex> pits;
  // Side 0 covers pits 1 to 6 and side 1 covers 8 to 13, so the stores are left out.
  for (int pit = 7 * side + 1; pit <= 7 * side + 6; ++pit) {
    if (!board[pit].empty()) pits.push_back(static_cast<PositionIndex>(pit));
  }
  // Position 0 is a store and cannot be a move, so it serves as the answer for a side without
  // stones.
  if (pits.empty()) return 0;
  return pits[static_cast<std::size_t>(picker.Below(static_cast<int>(pits.size())))];
}

void PlayOneGame(std::int16_t stones_per_pit, int game_number) {
  GameState state;
  LastPanelPresentation presentation;
  SeededRandom random(static_cast<std::uint64_t>(game_number * 7919 + stones_per_pit));
  // The players' choices have a generator of their own, so they do not shift the draws used by the
  // deal. Both seeds depend on the game number, which makes a failing game repeatable.
  SeededRandom picker(static_cast<std::uint64_t>(game_number) + 0xC0FFEEu);
  GameContext game{state, presentation, random};
  const bool computer = game_number % 2 == 1;
  NumberTextReader reader;
  state.sowing_successor = ReadSowingTable(reader);
  state.settings.SoundEnabled() = static_cast<std::int16_t>(game_number % 3 != 0);
  // The settings must be in place before the new game starts, because the deal, the first turn and
  // the computer flag are taken from them.
  state.settings.StonesPerPit() = stones_per_pit;
  state.settings.ComputerOpponent() = computer ? 1 : 0;
  // Changes every two games while the opponent alternates every game, so four games in a row cover
  // all combinations: game 1 has a computer moving second, game 3 one moving first.
  state.settings.ComputerMovesFirst() = static_cast<std::int16_t>(game_number / 2 % 2);
  StartNewGame(game);

  const int total = 12 * stones_per_pit;
  int moves = 0;
  // The sweep empties both rows, so the loop ends only when the game has been closed. The move
  // limit turns a game that would go round for ever into a failure.
  while (SideHasStones(state.board, 0) != 0 || SideHasStones(state.board, 1) != 0) {
    ASSERT_LT(moves, kMoveLimit) << "game does not end";
    // Turn 1 is side 1 and -1 is side 0, the side the computer plays.
    const Side mover = state.turn == 1 ? 1 : 0;
    PositionIndex pit = 0;
    if (state.computer_in_game != 0 && state.turn == -1) {
      pit = ChooseComputerMove(game);
      ASSERT_TRUE(pit >= 1 && pit <= 6 && !state.board[pit].empty()) << "computer chose " << pit;
    } else {
      pit = RandomPit(state.board, mover, picker);
      ASSERT_NE(pit, 0) << "side " << mover << " to move has no stones";
    }
    // Must be read before the move, to compare with afterwards.
    const std::size_t other_store_before =
        state.board[StoreOf(static_cast<Side>(1 - mover))].size();

    PlayMove(game, pit);
    ++moves;

    ASSERT_EQ(TotalStones(state.board), total) << "after move " << moves;
    ASSERT_TRUE(AllStoneColoursValid(state.board)) << "after move " << moves;
    const bool over = SideHasStones(state.board, 0) == 0 && SideHasStones(state.board, 1) == 0;
    if (!over) {
      // Only the end-of-game sweep fills the other side's store during a move.
      ASSERT_EQ(state.board[StoreOf(static_cast<Side>(1 - mover))].size(), other_store_before);
    }
  }

  EXPECT_EQ(state.computer_in_game, 0);
  EXPECT_EQ(presentation.bad_stones, 0);
  const std::size_t right = state.board[7].size();
  const std::size_t left = state.board[0].size();
  EXPECT_EQ(right + left, static_cast<std::size_t>(total));
  // The name comes from the local `computer`, because the flag in the state has been cleared by
  // now.
  EXPECT_EQ(presentation.last_panel,
            (std::array<std::string, 4>{
                "Game Over.", "", " Player #1: " + std::to_string(right),
                std::string(computer ? " Computer : " : " Player #2: ") + std::to_string(left)}));
}

TEST(GameProperty, RandomGamesKeepEveryStoneAndEndSwept) {
  for (std::int16_t stones = 3; stones <= 6; ++stones) {
    for (int game_number = 0; game_number < kGamesPerStoneCount; ++game_number) {
      SCOPED_TRACE(::testing::Message() << stones << " stones per pit, game " << game_number);
      PlayOneGame(stones, game_number);
      // A failed ASSERT leaves only the helper it is in. Without this test the remainder of the
      // 2000 games would run on and bury the first failure.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tumbrix
