/*
 * Checks the rules that set up and move stones by running them on a prepared game and comparing
 * both the final board and the recorded log of drawing requests, sounds and random draws.
 * Positions 0 and 7 are the stores, 1 to 6 the pits of side 0 and 8 to 13 those of side 1. A pit
 * is an ordered list of colours, so stone order is checked along with the counts. Recorded
 * requests also carry the board as it stood when they were made, which lets the tests prove that a
 * position changes before or after its drawing. Random draws are scripted before the call that
 * uses them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::BoardWithCounts;
using testing::ColourDraw;
using testing::CountsOf;
using testing::PositionCounts;
using testing::RequestKind;
using testing::Stones;
using testing::TestGame;

// Dealing alternates between the sides, one pit of each in turn. The stores are absent because
// they are emptied first and receive nothing.
constexpr PositionIndex kDealOrder[] = {1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6, 13};

TEST(DealStones, EmptiesEachPitJustBeforeFillingItAndDrawsEachColourBeforeItsStone) {
  TestGame game;
  // An old game in progress, stores included.
  game.state.board = BoardWithCounts({9, 1, 0, 4, 2, 7, 3, 11, 2, 0, 5, 1, 1, 2});
  std::vector<std::string> expected = {"DrawEmptyPosition 0", "DrawEmptyPosition 7"};
  const char* const draw_text[] = {"0.125", "0.375", "0.625", "0.875"};
  int colour = 0;
  for (const PositionIndex pit : kDealOrder) {
    expected.push_back("DrawEmptyPosition " + std::to_string(pit));
    for (int stone = 0; stone < 2; ++stone) {
      // Script and expected log grow in the same loop, so each draw stands beside the stone it
      // colours. With two stones a pit and four colours in rotation, pit 1 gets 0 and 1, pit 8
      // gets 2 and 3, and pit 2 starts again at 0.
      game.random.Append(ColourDraw(colour));
      expected.push_back(std::string("RandomDraw ") + draw_text[colour]);
      expected.push_back("DrawStone " + std::to_string(pit) + " colour " + std::to_string(colour));
      colour = (colour + 1) % 4;
    }
  }

  DealStones(game.context, 2);

  EXPECT_EQ(game.recorder.Log(), expected);
  // All 24 scripted draws are used, one for each stone dealt.
  EXPECT_EQ(game.random.remaining(), 0u);
  EXPECT_EQ(CountsOf(game.state.board), (PositionCounts{0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(game.state.board[1], Stones({0, 1}));
  EXPECT_EQ(game.state.board[8], Stones({2, 3}));
  EXPECT_EQ(game.state.board[13], Stones({2, 3}));
  // Each stone is drawn before it is put on the board, into a pit already emptied.
  for (const auto& request : game.recorder.requests()) {
    if (request.kind == RequestKind::DrawStone) {
      // A pit holding two stones at this moment would mean that the stone was added before its
      // drawing.
      EXPECT_LT(request.board[request.position].size(), 2u) << request.Describe();
      EXPECT_TRUE(request.board[0].empty() && request.board[7].empty());
    }
  }
}

TEST(DealStones, MapsTheUniformRangeEvenlyOntoTheFourColours) {
  TestGame game;
  // The ends of each quarter of [0, 1).
  const double draws[] = {0.0, 0.2499999, 0.25, 0.4999999, 0.5, 0.7499999, 0.75, 0.9999999};
  // Eight draws fill the first two pits dealt, 1 and 8. The other 40 of the 48 stones use the
  // fallback and are not looked at. A boundary belongs to the upper quarter: 0.2499999 gives
  // colour 0 and 0.25 gives colour 1.
  for (const double u : draws) game.random.Append(u);
  game.random.SetFallback(0.0);

  DealStones(game.context, 4);

  EXPECT_EQ(game.state.board[1], Stones({0, 0, 1, 1}));
  EXPECT_EQ(game.state.board[8], Stones({2, 2, 3, 3}));
}

TEST(StartNewGame, DealsTheSetStonesAndTakesTurnAndComputerFromTheSettings) {
  struct Case {
    std::int16_t opponent;
    std::int16_t moves_first;
    std::int16_t turn;
  };
  // Side 0 starts, with turn -1, only when there is a computer and it is set to move first.
  // Between two people that setting has no effect.
  const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, -1}};
  for (std::int16_t stones = 3; stones <= 6; ++stones) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "stones " << stones << " opponent " << c.opponent
                                        << " moves first " << c.moves_first);
      TestGame game;
      game.random.SetFallback(0.6);
      game.state.board = BoardWithCounts({5, 0, 0, 0, 0, 0, 1, 30, 0, 0, 0, 0, 0, 0});
      // Turn and computer flag start at the opposite of what is expected, so a value left over
      // from the old game cannot pass.
      game.state.turn = static_cast<std::int16_t>(-c.turn);
      game.state.computer_in_game = static_cast<std::int16_t>(1 - c.opponent);
      game.state.settings.StonesPerPit() = stones;
      game.state.settings.ComputerOpponent() = c.opponent;
      game.state.settings.ComputerMovesFirst() = c.moves_first;

      StartNewGame(game.context);

      EXPECT_EQ(game.state.turn, c.turn);
      EXPECT_EQ(game.state.computer_in_game, c.opponent);
      PositionCounts dealt{};
      dealt.fill(stones);
      dealt[0] = dealt[7] = 0;
      EXPECT_EQ(CountsOf(game.state.board), dealt);
      // One draw for each stone over twelve pits: 36 for three stones a pit, 72 for six.
      EXPECT_EQ(game.random.draws(), 12u * static_cast<unsigned>(stones));
    }
  }
}

TEST(TransferStones, MovesTheStonesLastFirstOntoTheEndOfTheDestination) {
  TestGame game;
  game.state.board[4] = Stones({2, 0, 3});
  game.state.board[7] = Stones({1});

  TransferStones(game.context, 4, 7);

  EXPECT_EQ(game.recorder.Log(),
            (std::vector<std::string>{"DrawEmptyPosition 4", "DrawStone 7 colour 3",
                                      "DrawStone 7 colour 0", "DrawStone 7 colour 2"}));
  EXPECT_TRUE(game.state.board[4].empty());
  EXPECT_EQ(game.state.board[7], Stones({1, 3, 0, 2}));
  // The source is empty before the first stone arrives; each stone is drawn, then added.
  const auto& requests = game.recorder.requests();
  EXPECT_TRUE(requests[0].board[4].empty());
  EXPECT_EQ(requests[1].board[7], Stones({1}));
  // The last request sees only the two stones moved before it; colour 2 is drawn but not yet in
  // the store.
  EXPECT_EQ(requests[3].board[7], Stones({1, 3, 0}));
}

TEST(TransferStones, FromAnEmptyPositionOnlyRedrawsTheSource) {
  TestGame game;
  game.state.board[0] = Stones({3, 3});

  TransferStones(game.context, 12, 0);

  // An empty source is no shortcut: its redraw is still requested, and code that relies on the log
  // must expect it.
  EXPECT_EQ(game.recorder.Log(), std::vector<std::string>{"DrawEmptyPosition 12"});
  EXPECT_EQ(game.state.board[0], Stones({3, 3}));
}

TEST(ClearPosition, EmptiesBeforeRedrawingAndSweepsOnlyForAPitWithSound) {
  struct Case {
    PositionIndex position;
    std::int16_t with_sound;
    bool sweep;
  };
  // The sweep needs both a pit and the sound argument. Stores stay silent even with sound on.
  const Case cases[] = {{9, 1, true}, {3, 1, true}, {9, 0, false}, {0, 1, false}, {7, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "position " << c.position << " sound " << c.with_sound);
    TestGame game;
    game.state.board[c.position] = Stones({1, 2});

    ClearPosition(game.context, c.position, c.with_sound);

    std::vector<std::string> expected = {"DrawEmptyPosition " + std::to_string(c.position)};
    if (c.sweep) expected.push_back("PlayPickUpSweep");
    EXPECT_EQ(game.recorder.Log(), expected);
    EXPECT_TRUE(game.recorder.requests()[0].board[c.position].empty());
    EXPECT_TRUE(game.state.board[c.position].empty());
  }
}

TEST(SideHasStones, LooksAtTheSixPitsOfTheSideOnly) {
  struct Case {
    PositionCounts counts;
    std::int16_t side0;
    std::int16_t side1;
  };
  // Each single stone sits at an end of a row, positions 1, 6, 8 and 13, to catch a range that is
  // one too short or shifted. The first case catches one that takes in a store.
  const Case cases[] = {
      {{9, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 0, 0},  // stores do not count
      {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
      {{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
      {{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 0, 1},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 0, 1},
      {{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    const Board board = BoardWithCounts(c.counts);
    EXPECT_EQ(SideHasStones(board, 0), c.side0) << ::testing::PrintToString(c.counts);
    EXPECT_EQ(SideHasStones(board, 1), c.side1) << ::testing::PrintToString(c.counts);
  }
}

}  // namespace
}  // namespace tumbrix
