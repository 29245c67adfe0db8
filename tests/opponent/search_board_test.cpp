// The search's own board against the rules' PlayMove, move by move: the same counts, the same
// side to move next, the same end of the game with the same sweep.
#include "opponent/search_board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rules/rules.h"
#include "support/case_name.h"
#include "support/seeded_play.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::SeededDraws;
using testing::Stones;

// Keeps one game state that the rules play on and rebuilds the search's position from it before
// each move, so a difference shows at the move that caused it and is not carried into the next.
class SearchBoardAgreement : public ::testing::Test {
 protected:
  SearchBoardAgreement() {
    testing::TestGame fresh;  // the sowing table as start-up reads it
    state_.sowing_successor = fresh.state.sowing_successor;
    state_.settings.SoundEnabled() = 0;
  }

  // Plays `pit` (0-5) of the side to move with the rules and with the search's board, and
  // checks that they agree. True while the game goes on.
  bool PlayBoth(int pit) {
    const Side mover = state_.turn == 1 ? 1 : 0;
    search::Position position = search::FromBoard(state_.board, mover);
    // Taken before Play, which changes the position in place: the trace has to name the board the
    // move started from.
    const std::string before = Describe(position);
    const search::MoveOutcome outcome = search::Play(position, pit);
    state_.computer_in_game = 1;
    PlayMove(game_, search::BoardPit(mover, pit));
    ++moves_;

    // The end of the game sweeps the remaining row into its owner's store, so a finished game has
    // both rows empty.
    const bool over = SideHasStones(state_.board, 0) == 0 && SideHasStones(state_.board, 1) == 0;
    const Side next = state_.turn == 1 ? 1 : 0;
    SCOPED_TRACE("from " + before + ", pit " + std::to_string(pit));
    if (over) {
      EXPECT_EQ(outcome, search::MoveOutcome::kGameOver);
      // After the end the position is still seen from the mover, whereas a passed turn shows it
      // from the opponent, hence `next` in the later check.
      EXPECT_EQ(position, search::FromBoard(state_.board, mover));
      return false;
    }
    EXPECT_EQ(outcome,
              next == mover ? search::MoveOutcome::kExtraMove : search::MoveOutcome::kTurnPasses);
    EXPECT_EQ(position, search::FromBoard(state_.board, next));
    // False after a mismatch too, so callers need HasFailure to tell that from the end of the
    // game.
    return !HasFailure();
  }

  static std::string Describe(const search::Position& position) {
    std::string text;
    for (const std::uint8_t count : position.counts) text += std::to_string(count) + ' ';
    return text;
  }

  GameState state_;
  SilentPresentation presentation_;
  RandomGenerator random_;
  // Built from the three members above, so it has to be declared after them.
  GameContext game_{state_, presentation_, random_};
  int moves_ = 0;
};

TEST_F(SearchBoardAgreement, EveryMoveOfRandomPositions) {
  SeededDraws random{1};
  for (int round = 0; round < 3000; ++round) {
    // Pits often empty and sometimes full enough for a lap or two; stores anything.
    Board board;
    for (int position = 0; position < kPositionCount; ++position) {
      const int kind = random.Below(10);
      const int count = IsStore(static_cast<PositionIndex>(position)) ? random.Below(30)
                        : kind < 3                                    ? 0
                        : kind < 9                                    ? random.Below(7)
                                                                      : random.Below(30);
      board[position] = Stones(count);
    }
    const Side mover = static_cast<Side>(random.Below(2));
    if (SideHasStones(board, mover) == 0) continue;
    for (int pit = 0; pit < 6; ++pit) {
      if (board[search::BoardPit(mover, pit)].empty()) continue;
      state_.board = board;
      state_.turn = static_cast<std::int16_t>(mover == 1 ? 1 : -1);
      PlayBoth(pit);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(moves_, 10000);
}

TEST_F(SearchBoardAgreement, WholeRandomGames) {
  SeededDraws random{2};
  for (int game = 0; game < 200; ++game) {
    state_.settings.StonesPerPit() = static_cast<std::int16_t>(3 + game % 4);
    StartNewGame(game_);
    state_.turn = static_cast<std::int16_t>(random.Below(2) == 0 ? 1 : -1);
    while (true) {
      const Side mover = state_.turn == 1 ? 1 : 0;
      int pit = random.Below(6);
      while (state_.board[search::BoardPit(mover, pit)].empty()) pit = (pit + 1) % 6;
      if (!PlayBoth(pit)) break;
    }
    if (HasFailure()) return;
    EXPECT_EQ(state_.board[0].size() + state_.board[7].size(),
              12u * state_.settings.StonesPerPit());
  }
}

struct OutcomeCase {
  const char* name;
  search::Position before;
  int pit;
  search::MoveOutcome outcome;
  // In these counts the mover's pit k faces index 12 - k: a last stone on pit 2 captures from
  // index 10.
  search::Position after;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class SearchBoardCase : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SearchBoardCase, Plays) {
  // A copy, as Play works in place. In the case that passes the opponent's store, nine stones from
  // pit 5 go one to the own store, six to the opponent's pits and, skipping index 13, two to pits
  // 0 and 1. Pit 1 was empty and index 11 now holds 2, so 2 + 1 stones join the one in the store,
  // making 4.
  search::Position position = GetParam().before;
  EXPECT_EQ(search::Play(position, GetParam().pit), GetParam().outcome);
  EXPECT_EQ(position, GetParam().after);
}

// Counts: mover's pits (farthest from its store first), its store, the opponent's pits, its
// store. After the turn passes they are seen from the opponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchBoardCase,
    ::testing::Values(OutcomeCase{"ExtraMove",
                                  {{3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 3, 3, 0}},
                                  3,
                                  search::MoveOutcome::kExtraMove,
                                  {{3, 3, 3, 0, 4, 4, 1, 3, 3, 3, 3, 3, 3, 0}}},
                      OutcomeCase{"CaptureOfTheFacingPitWithTheCapturingStone",
                                  {{2, 0, 0, 1, 0, 0, 0, 1, 1, 1, 5, 1, 1, 0}},
                                  0,
                                  search::MoveOutcome::kTurnPasses,
                                  {{1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 6}}},
                      OutcomeCase{"NoCaptureWhenTheFacingPitIsEmpty",
                                  {{2, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0}},
                                  0,
                                  search::MoveOutcome::kTurnPasses,
                                  {{1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0}}},
                      OutcomeCase{"PastTheOpponentsStoreAndRoundToACapture",
                                  {{0, 0, 0, 0, 0, 9, 0, 1, 1, 1, 1, 1, 1, 4}},
                                  5,
                                  search::MoveOutcome::kTurnPasses,
                                  {{2, 2, 2, 2, 0, 2, 4, 1, 0, 0, 0, 0, 0, 4}}},
                      OutcomeCase{"ThirteenStonesComeBackAndCapture",
                                  {{0, 0, 13, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0}},
                                  2,
                                  search::MoveOutcome::kTurnPasses,
                                  {{2, 2, 2, 0, 2, 2, 0, 1, 1, 0, 1, 1, 1, 4}}},
                      OutcomeCase{"EmptyRowSweepsTheOtherIntoItsOwnStore",
                                  {{0, 0, 0, 0, 0, 1, 5, 2, 0, 3, 0, 0, 1, 7}},
                                  5,
                                  search::MoveOutcome::kGameOver,
                                  {{0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 13}}}),
    testing::CaseName());

}  // namespace
}  // namespace tumbrix
