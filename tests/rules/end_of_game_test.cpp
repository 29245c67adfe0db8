/*
 * Checks how a game is closed: once one side has no stones, what the other side still holds goes
 * to that side's own store, the counts are shown and the computer is switched off. The
 * table-driven cases call the check directly on a prepared board and compare counts, panel and
 * flags. The remaining tests look at the exact order of requests and at the check as it runs at
 * the end of a move. Position 7 is the store of side 1, shown as Player #1, and position 0 that of
 * side 0, shown as Player #2 or Computer.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "rules/rules.h"
#include "support/case_name.h"
#include "support/test_game.h"

namespace tumbrix {
namespace {

using testing::BoardWithCounts;
using testing::CountsOf;
using testing::PositionCounts;
using testing::RequestKind;
using testing::Stones;
using testing::TestGame;

using Panel = std::array<std::string, 4>;

// The total must be the same in `before` and `after`, as the sweep only moves stones.
// `computer_in_game` is the value before the call and also decides the name on the last panel
// line.
struct EndCase {
  const char* name;
  PositionCounts before;
  std::int16_t computer_in_game;
  PositionCounts after;
  std::optional<Panel> panel;  // none: the game goes on
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class CheckEndOfGameCase : public ::testing::TestWithParam<EndCase> {};

TEST_P(CheckEndOfGameCase, SweepsAndShowsTheCounts) {
  const EndCase& c = GetParam();
  TestGame game;
  game.state.board = BoardWithCounts(c.before);
  game.state.computer_in_game = c.computer_in_game;

  CheckEndOfGame(game.context);

  EXPECT_EQ(CountsOf(game.state.board), c.after);
  if (!c.panel) {
    // While both sides have stones the check must be invisible: no drawing, no panel, and the
    // computer stays in the game.
    EXPECT_TRUE(game.recorder.requests().empty());
    EXPECT_EQ(game.state.computer_in_game, c.computer_in_game);
    return;
  }
  EXPECT_EQ(game.recorder.ShownPanels(), std::vector<Panel>{*c.panel});
  // Holds for both starting values, so code that needs to know who played must read the flag
  // before the check clears it.
  EXPECT_EQ(game.state.computer_in_game, 0);
  // The lines are blank again after being shown, so the result does not linger into the next
  // message.
  EXPECT_EQ(game.state.message_panel.lines, (Panel{}));
  // The sweep has no mark, pause or sound of its own.
  EXPECT_EQ(game.recorder.Count(RequestKind::HighlightPosition), 0u);
  EXPECT_EQ(game.recorder.Count(RequestKind::Pause), 0u);
  EXPECT_EQ(game.recorder.Count(RequestKind::PlayTune), 0u);
  EXPECT_EQ(game.recorder.Count(RequestKind::PlayPickUpSweep), 0u);
}

// The keeper's stones join those already stored: 14 + 1 + 2 + 3 = 20 when side 0 is out, 10 + 3 +
// 2 + 3 = 18 when side 1 is. The first case has a single stone on each side, the least that lets
// play go on. With both sides out there is nothing to move and the counts are shown as they stand.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckEndOfGameCase,
    ::testing::Values(EndCase{"GameGoesOn",
                              {5, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 1, 0},
                              1,
                              {5, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 1, 0},
                              std::nullopt},
                      EndCase{"Side0OutAgainstTheComputer",
                              {16, 0, 0, 0, 0, 0, 0, 14, 1, 2, 0, 3, 0, 0},
                              1,
                              {16, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0},
                              Panel{"Game Over.", "", " Player #1: 20", " Computer : 16"}},
                      EndCase{"Side1OutBetweenTwoPeople",
                              {10, 3, 0, 2, 0, 0, 3, 18, 0, 0, 0, 0, 0, 0},
                              0,
                              {18, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0},
                              Panel{"Game Over.", "", " Player #1: 18", " Player #2: 18"}},
                      EndCase{"BothSidesOutCountsAsSide1Out",
                              {20, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0},
                              0,
                              {20, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0},
                              Panel{"Game Over.", "", " Player #1: 16", " Player #2: 20"}},
                      EndCase{"ZeroCountHasItsBlank",
                              {5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                              1,
                              {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                              Panel{"Game Over.", "", " Player #1: 0", " Computer : 6"}},
                      EndCase{"ThreeDigitCount",
                              {0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 2},
                              0,
                              {0, 0, 0, 0, 0, 0, 0, 102, 0, 0, 0, 0, 0, 0},
                              Panel{"Game Over.", "", " Player #1: 102", " Player #2: 0"}}),
    testing::CaseName());

TEST(CheckEndOfGame, SweepsEveryPitOfTheKeeperInOrderEmptyOrNot) {
  TestGame game;
  game.state.board[8] = Stones({1});
  game.state.board[10] = Stones({2, 3});
  game.state.computer_in_game = 1;

  CheckEndOfGame(game.context);

  // Side 0 is empty, so pits 8 to 13 are visited in turn. Empty pits 9, 11, 12 and 13 still get
  // their redraw, and pit 10 gives up its stones last first, 3 before 2.
  EXPECT_EQ(game.recorder.Log(),
            (std::vector<std::string>{
                "DrawEmptyPosition 8", "DrawStone 7 colour 1", "DrawEmptyPosition 9",
                "DrawEmptyPosition 10", "DrawStone 7 colour 3", "DrawStone 7 colour 2",
                "DrawEmptyPosition 11", "DrawEmptyPosition 12", "DrawEmptyPosition 13",
                "ShowMessages |Game Over.|| Player #1: 3| Computer : 0"}));
  EXPECT_EQ(game.state.board[7], Stones({1, 3, 2}));
}

TEST(CheckEndOfGame, AfterAnExtraMoveThatEmptiedTheMoversLastPit) {
  TestGame game;
  game.state.board = BoardWithCounts({4, 1, 0, 0, 0, 0, 0, 3, 0, 2, 0, 0, 1, 0});
  game.state.computer_in_game = 1;

  // The only stone of side 0 goes from pit 1 into its store, which earns another move but leaves
  // the side empty. Both panels appear, go-again first, and then 3 + 2 + 1 = 6 is counted for side
  // 1.
  PlayMove(game.context, 1);

  EXPECT_EQ(game.recorder.ShownPanels(),
            (std::vector<Panel>{{"", "", "", ""},
                                {"", "Tumbrix!", "Go Again!", ""},
                                {"Game Over.", "", " Player #1: 6", " Computer : 5"}}));
  // Side 0 would move again, but the game is over.
  EXPECT_EQ(game.state.turn, -1);
  EXPECT_EQ(game.state.computer_in_game, 0);
  EXPECT_EQ(CountsOf(game.state.board), (PositionCounts{5, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}));
}

TEST(CheckEndOfGame, ACaptureOfTheLastStonesOfBothSidesRedrawsTheUpperRow) {
  TestGame game;
  game.state.board = BoardWithCounts({7, 0, 0, 3, 0, 0, 0, 4, 0, 1, 0, 0, 0, 0});

  PlayMove(game.context, 9);

  const std::vector<std::string> log = game.recorder.Log();
  // Only the closing eight requests matter here; the drawing of the move and the capture comes
  // before them.
  const std::vector<std::string> tail(log.end() - 8, log.end());
  // The stone from pit 9 takes the three in pit 3, giving 4 + 1 + 3 = 8 and leaving both rows
  // empty. That counts as side 1 being out, so the pits of side 0 are swept: six redraws without a
  // single stone drawn.
  EXPECT_EQ(tail,
            (std::vector<std::string>{
                "ShowMessages ||||", "DrawEmptyPosition 1", "DrawEmptyPosition 2",
                "DrawEmptyPosition 3", "DrawEmptyPosition 4", "DrawEmptyPosition 5",
                "DrawEmptyPosition 6", "ShowMessages |Game Over.|| Player #1: 8| Player #2: 7"}));
  EXPECT_EQ(CountsOf(game.state.board), (PositionCounts{7, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace tumbrix
